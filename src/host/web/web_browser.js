// The web host's calls into the page (declared in web_browser.hpp). Each is passed on to the
// page's script, which gives the module its `page` object before any program runs.
mergeInto(LibraryManager.library, {
  pc_web_open_canvas: function (title) {
    Module.page.openCanvas(UTF8ToString(title));
  },
  pc_web_close_canvas: function () {
    Module.page.closeCanvas();
  },
  pc_web_canvas_size: function (width, height) {
    const size = Module.page.canvasSize();
    HEAP32[width >> 2] = size.width;
    HEAP32[height >> 2] = size.height;
  },
  // The block is the page's for as long as the module runs; the page writes its words.
  pc_web_page_state__deps: ['malloc'],
  pc_web_page_state: function (words) {
    if (!Module.pageState) {
      const address = _malloc(words * 4);
      HEAP32.fill(0, address >> 2, (address >> 2) + words);
      Module.pageState = address;
      Module.page.shareState((word, value) => {
        HEAP32[(address >> 2) + word] = value;
      });
    }
    return Module.pageState;
  },
  // The events' words are laid out by the page (EventWord, in the tables made from
  // web_browser.hpp); the memory is given as it is now, as it may grow later.
  pc_web_take_events: function (keyRoom, events, capacity) {
    return Module.page.takeEvents(keyRoom, capacity, HEAP32, events >> 2);
  },
  pc_web_put_back: function (events, count) {
    Module.page.putBack(HEAP32, events >> 2, count);
  },
  pc_web_wait: function (timeoutMs, wakeOnFrame, keyRoom) {
    return Asyncify.handleSleep((wakeUp) =>
      Module.page.waitForEvent(timeoutMs, wakeOnFrame !== 0, keyRoom !== 0, () => wakeUp(0)));
  },
  pc_web_sleep: function (timeoutMs, wakeOnFrame) {
    return Asyncify.handleSleep((wakeUp) => Module.page.sleep(timeoutMs, wakeOnFrame !== 0, () => wakeUp(0)));
  },
  pc_web_frame_pending: function () {
    return Module.page.framePending() ? 1 : 0;
  },
  pc_web_present: function (pixels, width, height, areas, count, whole, x, y, pictureWidth, pictureHeight) {
    const list = [];
    for (let i = 0; i < count; i += 1) {
      const at = (areas >> 2) + i * 4;
      list.push({ x: HEAP32[at], y: HEAP32[at + 1], width: HEAP32[at + 2], height: HEAP32[at + 3] });
    }
    Module.page.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, list, whole !== 0,
      { x, y, width: pictureWidth, height: pictureHeight });
  },
  pc_web_set_cursor_hidden: function (hidden) {
    Module.page.setCursorHidden(hidden !== 0);
  },
});
