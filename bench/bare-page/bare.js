// The baseline page: the same web view and host as the app, with nothing of the app in it.
performance.mark("tarnvale:first-script");
