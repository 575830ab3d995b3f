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
  pc_web_next_event: function (keyRoom, a, b) {
    const event = Module.page.nextEvent(keyRoom !== 0);
    if (!event) return 0;
    HEAP32[a >> 2] = event[1];
    HEAP32[b >> 2] = event[2];
    return event[0];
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
