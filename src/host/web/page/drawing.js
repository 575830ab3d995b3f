// The emulated screen's canvas: the frames the host hands over, kept as one picture and drawn
// at the next animation frame, and the canvas laid out at the largest 4:3 size that fits.
import { Milestone, reach } from './milestones.js';

// The least the canvas is given, however small the window: the page scrolls instead.
const smallestCanvas = { width: 160, height: 120 };

export class Drawing {
  // `stage` is the box that holds the canvas and what is shown above and below it, `room` the
  // element whose width the stage may take; `onDrawn` is called after each frame drawn,
  // `onResized` when the canvas changed size.
  constructor({ canvas, stage, room, onDrawn, onResized }) {
    this.canvas = canvas;
    this.stage = stage;
    this.room = room;
    this.context = canvas.getContext('2d', { alpha: false });
    this.frameCanvas = document.createElement('canvas');
    this.frameContext = this.frameCanvas.getContext('2d');
    this.onDrawn = onDrawn;
    this.onResized = onResized;
    this.frame = null;
    this.drawRequested = false;
  }

  framePending() {
    return this.frame !== null;
  }

  forgetFrame() {
    this.frame = null;
  }

  // The host gives the whole resized picture after any change of size, otherwise only the
  // areas that changed. They are put into the picture kept here at once, straight from the
  // module's memory (no copy of their own, and the memory may grow before the next animation
  // frame), and there drawn on the canvas.
  present(pixels, width, height, areas, whole, picture) {
    reach(Milestone.framePresented);
    const { frameCanvas, frameContext } = this;
    if (frameCanvas.width !== width || frameCanvas.height !== height) {
      frameCanvas.width = width;
      frameCanvas.height = height;
    }
    const image = new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, width * height * 4), width, height);
    for (const area of areas) frameContext.putImageData(image, 0, 0, area.x, area.y, area.width, area.height);
    const pending = this.frame;
    this.frame = pending ? { width, height, picture, areas: [...pending.areas, ...areas], whole: pending.whole || whole }
      : { width, height, picture, areas, whole };
    if (!this.drawRequested) {
      this.drawRequested = true;
      requestAnimationFrame(() => this.draw());
    }
  }

  draw() {
    this.drawRequested = false;
    if (!this.frame) return;
    const { canvas, context, frameCanvas } = this;
    const { width, height, areas, whole, picture } = this.frame;
    context.imageSmoothingEnabled = false;
    if (whole) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    // Each axis of the picture is a whole multiple of the frame's, so every area lands on
    // whole canvas pixels. The puts were all made before these draws: a put after a draw from
    // the same canvas makes the browser copy that canvas whole first.
    const across = picture.width / width;
    const down = picture.height / height;
    for (const area of areas) {
      context.drawImage(frameCanvas, area.x, area.y, area.width, area.height,
        picture.x + area.x * across, picture.y + area.y * down, area.width * across, area.height * down);
    }
    this.frame = null;
    reach(Milestone.frameDrawn);
    this.onDrawn();
  }

  setCursorHidden(hidden) {
    this.canvas.classList.toggle('no-cursor', hidden);
  }

  // The largest 4:3 canvas that fits the room's width and, with what the stage shows above and
  // below it, the window's height, in whole device pixels. In full screen the canvas is the
  // whole screen, and the host draws the picture in the middle of it.
  layOut() {
    const { canvas, stage } = this;
    const ratio = window.devicePixelRatio || 1;
    let size;
    if (document.fullscreenElement === canvas) {
      size = { width: window.innerWidth, height: window.innerHeight };
      canvas.style.width = '';
      canvas.style.height = '';
    } else {
      const style = getComputedStyle(stage);
      const sides = stage.offsetWidth - stage.clientWidth + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
      const stageBox = stage.getBoundingClientRect();
      const canvasBox = canvas.getBoundingClientRect();
      const aroundHeight = stageBox.height - canvasBox.height;
      // Where it can, the stage fits the window from its place on the page; where the page's
      // text above takes too much of a small screen, it fits the window once scrolled to.
      const fromPlace = window.innerHeight - (stageBox.top + window.scrollY) - aroundHeight - 8;
      const scrolledTo = window.innerHeight - aroundHeight;
      const roomHeight = fromPlace >= 0.75 * scrolledTo ? fromPlace : scrolledTo;
      const byWidth = this.room.clientWidth - sides;
      const byHeight = Math.floor((Math.max(roomHeight, smallestCanvas.height) * 4) / 3);
      const width = Math.max(smallestCanvas.width, Math.floor(Math.min(byWidth, byHeight) / 4) * 4);
      size = { width, height: (width / 4) * 3 };
      canvas.style.width = `${size.width}px`;
      canvas.style.height = `${size.height}px`;
    }
    const pixels = { width: Math.round(size.width * ratio), height: Math.round(size.height * ratio) };
    if (canvas.width !== pixels.width || canvas.height !== pixels.height) {
      canvas.width = pixels.width;
      canvas.height = pixels.height;
      this.onResized();
    }
    if (document.fullscreenElement !== canvas && canvas.getBoundingClientRect().bottom > window.innerHeight) {
      stage.scrollIntoView({ block: 'nearest' });
    }
  }
}
