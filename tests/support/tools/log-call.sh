# Sourced by the fake desktop tools: appends the call as "name|arg|arg..." to $ZIMTEST_TOOL_LOG.
# The name is the one the tool was called by (its link on the fake desktop's PATH).
{
    printf '%s' "${0##*/}"
    for a in "$@"; do printf '|%s' "$a"; done
    printf '\n'
} >>"$ZIMTEST_TOOL_LOG"
