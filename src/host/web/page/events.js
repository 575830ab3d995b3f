// The queue of the page's events for the web host, and the host's waiter: the host takes
// events one at a time, and sleeps (through Asyncify) until one it can take arrives, a frame
// is drawn, or its time is up.

// The event kinds and control keys the host knows (src/host/web/web_browser.hpp).
export const PageEvent = { pointerMoved: 1, buttonChanged: 2, controlKey: 3, textTyped: 4, stop: 5, focusLost: 6,
  pointerLeft: 7, canvasResized: 8, extendedKey: 9, keyChord: 10 };
export const controlKeys = { Escape: 1, Enter: 2, Backspace: 3, Tab: 4 };

const isKey = (event) => [PageEvent.controlKey, PageEvent.textTyped, PageEvent.extendedKey, PageEvent.keyChord]
  .includes(event[0]);

export class EventQueue {
  // `onWait` is called (as a microtask) each time the host waits for an event.
  constructor(onWait) {
    this.onWait = onWait;
    this.events = [];
    this.waiter = null;
    // Events are only queued while a program runs.
    this.accepting = false;
  }

  clear() {
    this.events = [];
  }

  push(event) {
    if (!this.accepting) return;
    const last = this.events[this.events.length - 1];
    // Only the latest place of a pointer that moved on matters.
    if (event[0] === PageEvent.pointerMoved && last && last[0] === PageEvent.pointerMoved) this.events.pop();
    this.events.push(event);
    this.wake(false);
  }

  next(keyRoom) {
    const at = this.deliverable(keyRoom);
    return at < 0 ? undefined : this.events.splice(at, 1)[0];
  }

  // Where the first event the host can take is: with no room for keys, only another kind.
  deliverable(keyRoom) {
    return keyRoom ? (this.events.length > 0 ? 0 : -1) : this.events.findIndex((e) => !isKey(e));
  }

  // `framePending` tells whether a frame handed over is still to be drawn.
  waitForEvent(timeoutMs, wakeOnFrame, keyRoom, framePending, wake) {
    queueMicrotask(this.onWait);
    if (this.deliverable(keyRoom) >= 0 || (wakeOnFrame && !framePending)) {
      wake();
      return;
    }
    this.setWaiter({ wake, wakeOnFrame, keyRoom, anyNew: false }, timeoutMs);
  }

  // The host's pause between bursts of polling: any event queued from now on ends it, since
  // those still queued are the ones the host has chosen to leave there for now.
  sleep(timeoutMs, wakeOnFrame, framePending, wake) {
    if (wakeOnFrame && !framePending) {
      wake();
      return;
    }
    this.setWaiter({ wake, wakeOnFrame, keyRoom: true, anyNew: true }, timeoutMs);
  }

  setWaiter(waiter, timeoutMs) {
    this.waiter = waiter;
    if (timeoutMs >= 0) waiter.timer = setTimeout(() => this.wakeWaiter(waiter), timeoutMs);
  }

  // Called with true when a frame has been drawn, false when an event was queued.
  wake(frameDrawn) {
    const { waiter } = this;
    if (!waiter) return;
    if (frameDrawn ? !waiter.wakeOnFrame : !waiter.anyNew && this.deliverable(waiter.keyRoom) < 0) return;
    this.wakeWaiter(waiter);
  }

  wakeWaiter(waiter) {
    if (this.waiter !== waiter) return;
    this.waiter = null;
    clearTimeout(waiter.timer);
    waiter.wake();
  }
}
