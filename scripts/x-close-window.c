/* Asks an X window to close as a window manager's close button does: it sends
 * the window the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol. Under
 * Xvfb there is no window manager, and xdotool can only destroy a window or
 * kill its client, neither of which is a close the program is asked for.
 *
 *   x-close-window WINDOW_ID      (a number, as xdotool prints it)
 *
 * Exit status: 0 sent; 1 not sent; 2 wrong use; 3 no display. Built by
 * scripts/ci-window.sh with the C compiler and Xlib. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
    return 2;
  }
  char* end = NULL;
  const unsigned long id = strtoul(argv[1], &end, 0);
  if (!*argv[1] || *end) {
    fprintf(stderr, "%s: no window id: %s\n", argv[0], argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 3;
  }
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = (Window)id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, (Window)id, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent ? 0 : 1;
}
