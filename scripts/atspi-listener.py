#!/usr/bin/python3
# A minimal assistive-technology client: listens to every object and window event on the
# accessibility bus, as a screen reader does, so applications send them. Runs until killed.
# Prints "ready" once its listeners are registered.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

events = 0


def seen(event):
    global events
    events += 1
    # A screen reader asks the source about itself; that is what makes the toolkit build the
    # accessible objects of the cells it announces.
    try:
        event.source.get_name()
        event.source.get_role()
    except Exception:
        pass


listener = Atspi.EventListener.new(seen)
for kind in ("object:", "window:", "focus:"):
    listener.register(kind)
print("ready", flush=True)
Atspi.event_main()
