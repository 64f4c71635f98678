// The hourglass: nested requests, the wait cursor until the last release, and the function
// run at every release.

#include <QApplication>
#include <QCursor>

#include <functional>
#include <stdexcept>

#include "editor/editor_test_support.h"
#include "editor/hourglass.h"
#include "support/scoped_state.h"

namespace zim {
namespace {

TEST(Hourglass, NestsAndRestoresTheCursorAtTheLastRelease) {
    test::TestApplication();
    int releases = 0;
    const test::ScopedSetting<std::function<void()>> onRelease(
        &THourglass::SetOnRelease, [&] { ++releases; }, nullptr);
    {
        THourglassGuard outer;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        try {
            THourglassGuard inner;
            EXPECT_EQ(THourglass::Depth(), 2);
            throw std::runtime_error("Fehler");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(THourglass::Depth(), 1);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(THourglass::Depth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(releases, 2);
}

}  // namespace
}  // namespace zim
