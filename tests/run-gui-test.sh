#!/bin/sh
# Runs a window test on the display it finds, or on the offscreen platform when there is none.
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && [ -z "$QT_QPA_PLATFORM" ]; then
  QT_QPA_PLATFORM=offscreen
  export QT_QPA_PLATFORM
fi
exec "$@"
