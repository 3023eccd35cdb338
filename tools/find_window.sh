# Shell functions for driving the window under a virtual display; sourced
# by the end-to-end test and the screenshot script.

# A window by its title, once it is shown; at most 30 s. xdotool's own
# --sync gives up when another window vanishes while it looks, so poll.
window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}
