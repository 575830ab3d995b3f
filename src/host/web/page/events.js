// The queue of the page's events for the web host, and the host's waiter: the host takes the
// events it can take all at once, and sleeps (through Asyncify) until one it can take
// arrives, a frame is drawn, or its time is up. Each event is [kind, a, b] (PageEvent).
import { PageEvent } from './page_tables.js';

const keyKinds = new Set([PageEvent.control_key, PageEvent.text_typed, PageEvent.extended_key, PageEvent.key_chord]);
const isKey = (event) => keyKinds.has(event[0]);

export class EventQueue {
  // `onWait` is called (as a microtask) each time the host waits for an event;
  // `onCounted(keys, others)` after every change, with how many of each are queued.
  constructor(onWait) {
    this.onWait = onWait;
    this.onCounted = () => {};
    this.events = [];
    this.waiter = null;
    // Events are only queued while a program runs.
    this.accepting = false;
  }

  clear() {
    this.events = [];
    this.counted();
  }

  counted() {
    const keys = this.events.filter(isKey).length;
    this.onCounted(keys, this.events.length - keys);
  }

  push(event) {
    if (!this.accepting) return;
    const last = this.events[this.events.length - 1];
    // Only the latest place of a pointer that moved on matters.
    if (event[0] === PageEvent.pointer_moved && last && last[0] === PageEvent.pointer_moved) this.events.pop();
    this.events.push(event);
    this.counted();
    this.wake(false);
  }

  // Up to `capacity` events, in order, with no more than `keyRoom` keys: the keys beyond
  // stay queued, in order, for when the program has read the ones before.
  take(keyRoom, capacity) {
    const taken = [];
    let room = keyRoom;
    this.events = this.events.filter((event) => {
      if (taken.length === capacity) return true;
      if (isKey(event)) {
        if (room === 0) return true;
        room -= 1;
      }
      taken.push(event);
      return false;
    });
    this.counted();
    return taken;
  }

  // Events taken but left for later go back in front, in their order.
  putBack(events) {
    this.events.unshift(...events);
    this.counted();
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
