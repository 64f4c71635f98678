/*
 * Paints a picture into a new server pixmap of the screen's size and makes it the X root window's
 * background, over one xcb connection that is closed when the function returns. The function first
 * checks the picture and that the root visual takes 0x00RRGGBB pixels. It then creates the pixmap
 * and uploads the rows in strips that fit the server's request limit. Next it frees the pixmap
 * left by the previous wallpaper tool, sets the background and both root properties, and switches
 * the connection to retain-permanent so that the pixmap survives it. Errors of the unchecked
 * requests are gathered after a final round trip.
 */
#include "platform/root_window.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace zim {

namespace {

// xcb allocates replies and errors with malloc, so they are released with free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Closes the connection on every return path of SetRootWindowPicture.
struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// xcb_intern_atom takes "only if exists", so create is inverted. A failed request yields
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool create) {
    const auto cookie = xcb_intern_atom(c, create ? 0 : 1, static_cast<uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The pixmap a property of the root names; none when it is unset or of another kind.
xcb_pixmap_t PixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE)
        return XCB_NONE;
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    // Accepts only exactly one 32-bit item of type PIXMAP; anything else is treated as no pixmap.
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
}

// The root's visual stores red, green and blue in the bytes of a 32-bit pixel as 0x00RRGGBB.
bool RootTakesOurPixels(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    bool format32 = false;
    // The 32-bits-per-pixel test uses the last format listed for the root depth.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screen->root_depth)
            format32 = f.data->bits_per_pixel == 32;
    }
    if (!format32)
        return false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            // Only the root's own visual decides. It must be true colour with red, green and blue
            // in the low three bytes.
            if (v.data->visual_id == screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                       v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
        }
    }
    return false;
}

}  // namespace

bool SetRootWindowPicture(const RootPicture& picture, bool tile) {
    // Each row must hold at least width pixels of 4 bytes; bytesPerLine may be larger for padded
    // rows.
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels == nullptr ||
        picture.bytesPerLine < picture.width * 4)
        return false;
    int screenNumber = 0;
    // A null display name means DISPLAY, and screenNumber receives the screen that it names.
    std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screenNumber));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    // Walks the roots to the screen named by DISPLAY; a number beyond the last root makes the
    // function fail.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    const xcb_screen_t* screen = screens.data;
    if (!RootTakesOurPixels(setup, screen))
        return false;
    const xcb_window_t root = screen->root;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    // The creation is checked so that a failure returns before the root or its properties change.
    if (Reply<xcb_generic_error_t> error{xcb_request_check(
            c, xcb_create_pixmap_checked(c, screen->root_depth, pixmap, root, static_cast<uint16_t>(width),
                                         static_cast<uint16_t>(height)))})
        return false;
    xcb_create_gc(c, gc, pixmap, 0, nullptr);

    // The screen is sent in strips that each fit one request.
    const bool swap = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t maxRequest = static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4;
    // Width 1920 gives 7680 bytes a row. A limit of 65535 units is 262140 bytes, and (262140 - 64)
    // / 7680 gives 34 rows a strip. The 64 bytes leave room for the request header, and at least
    // one row is always sent.
    const int rowsPerStrip = std::max(1, static_cast<int>((maxRequest - 64) / rowBytes));
    std::vector<uint32_t> strip(static_cast<size_t>(width) *
                                static_cast<size_t>(std::min(rowsPerStrip, height)));
    // Example: a 1280-wide picture on a 1920-wide screen starts at column 320. A picture wider
    // than the screen gets a negative offset and is cropped on both sides.
    const int left = tile ? 0 : (width - picture.width) / 2;
    const int top = tile ? 0 : (height - picture.height) / 2;
    for (int y0 = 0; y0 < height; y0 += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - y0);
        for (int r = 0; r < rows; ++r) {
            uint32_t* out = strip.data() + static_cast<size_t>(r) * width;
            int py = y0 + r - top;
            // When tiling, top and left are 0, so the remainder never goes below 0 and the picture
            // repeats from the top left corner.
            if (tile)
                py %= picture.height;
            if (py < 0 || py >= picture.height) {
                // Rows above or below a centred picture are black.
                std::fill(out, out + width, 0u);
                continue;
            }
            const auto* in =
                reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(picture.pixels) +
                                                  static_cast<size_t>(py) * picture.bytesPerLine);
            for (int x = 0; x < width; ++x) {
                int px = x - left;
                if (tile)
                    px %= picture.width;
                // The alpha byte is cleared and columns beside a centred picture become black.
                uint32_t v = px >= 0 && px < picture.width ? in[px] & 0xffffffu : 0u;
                // When the server reads images most significant byte first, each pixel's bytes are
                // reversed.
                if (swap)
                    v = __builtin_bswap32(v);
                out[x] = v;
            }
        }
        // Each strip goes to its own rows of the pixmap, starting at row y0.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y0), 0, screen->root_depth,
                      static_cast<uint32_t>(rows * rowBytes), reinterpret_cast<const uint8_t*>(strip.data()));
    }
    xcb_free_gc(c, gc);

    // Both atoms are created when missing, so the properties can be set even on a root that never
    // had them.
    const xcb_atom_t rootId = Atom(c, "_XROOTPMAP_ID", true);
    const xcb_atom_t setrootId = Atom(c, "ESETROOT_PMAP_ID", true);
    // The pixmap of the last xsetroot, Esetroot or feh: its owner was kept alive only to hold it.
    const xcb_pixmap_t before = PixmapProperty(c, root, rootId);
    // When both properties name the same pixmap, its holder is killed, which also frees the pixmap
    // that holder kept.
    if (before != XCB_NONE && before == PixmapProperty(c, root, setrootId))
        xcb_kill_client(c, before);

    const uint32_t background = pixmap;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &background);
    // A width and height of 0 clear the whole root, so it is repainted with the new background at
    // once.
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    for (const xcb_atom_t property : {rootId, setrootId}) {
        if (property != XCB_ATOM_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    }
    // The pixmap outlives this connection, until the next picture kills it.
    const xcb_void_cookie_t last = xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // The checked request forces a round trip; its own error and any earlier ones all count as
    // failure.
    bool failed = Reply<xcb_generic_error_t>(xcb_request_check(c, last)) != nullptr;
    // The check was a round trip: the errors of the requests before it have arrived as events.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // A response type of 0 marks an error from one of the unchecked requests above.
        if (event->response_type == 0)
            failed = true;
    }
    return !failed && !xcb_connection_has_error(c);
}

}  // namespace zim
