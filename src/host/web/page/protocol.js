// The host's side of the page: the object the web host calls through
// src/host/web/web_browser.js, handing its questions to the event queue and its frames to the
// drawing.
export function hostSide({ queue, drawing, elements }) {
  const { canvas } = drawing;
  return {
    openCanvas(title) {
      elements.title.textContent = title;
      elements.start.hidden = true;
      elements.stage.hidden = false;
      drawing.layOut();
      canvas.focus();
    },
    closeCanvas() {
      elements.stage.hidden = true;
      canvas.classList.remove('no-cursor');
      queue.clear();
      drawing.forgetFrame();
    },
    canvasSize() {
      return { width: canvas.width, height: canvas.height };
    },
    nextEvent(keyRoom) {
      return queue.next(keyRoom);
    },
    waitForEvent(timeoutMs, wakeOnFrame, keyRoom, wake) {
      queue.waitForEvent(timeoutMs, wakeOnFrame, keyRoom, drawing.framePending(), wake);
    },
    sleep(timeoutMs, wakeOnFrame, wake) {
      queue.sleep(timeoutMs, wakeOnFrame, drawing.framePending(), wake);
    },
    framePending() {
      return drawing.framePending();
    },
    present(pixels, width, height, areas, whole, picture) {
      drawing.present(pixels, width, height, areas, whole, picture);
    },
    setCursorHidden(hidden) {
      drawing.setCursorHidden(hidden);
    },
  };
}
