// The emulated screen's canvas: the frames the host hands over, kept as one picture and drawn
// at the next animation frame, and the canvas laid out at the largest 4:3 size that fits.
import { Milestone, reach } from './milestones.js';

const largestCanvas = { width: 1280, height: 960 };

export class Drawing {
  // `room` is the element whose width the canvas may take; `onDrawn` is called after each
  // frame drawn, `onResized` when the canvas changed size.
  constructor({ canvas, room, onDrawn, onResized }) {
    this.canvas = canvas;
    this.room = room;
    this.context = canvas.getContext('2d', { alpha: false });
    this.frameCanvas = document.createElement('canvas');
    this.frameContext = this.frameCanvas.getContext('2d');
    this.onDrawn = onDrawn;
    this.onResized = onResized;
    this.frame = null;
    this.image = null;
    this.drawRequested = false;
  }

  framePending() {
    return this.frame !== null;
  }

  forgetFrame() {
    this.frame = null;
  }

  // The host gives the whole resized picture after any change of size, otherwise only the
  // areas that changed; the picture kept here is updated there, and only there drawn again.
  present(pixels, width, height, areas, whole, picture) {
    reach(Milestone.framePresented);
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
    }
    for (const area of areas) {
      for (let y = area.y; y < area.y + area.height; y += 1) {
        const from = (y * width + area.x) * 4;
        this.image.data.set(pixels.subarray(from, from + area.width * 4), from);
      }
    }
    const pending = this.frame;
    this.frame = pending ? { picture, areas: [...pending.areas, ...areas], whole: pending.whole || whole }
      : { picture, areas, whole };
    if (!this.drawRequested) {
      this.drawRequested = true;
      requestAnimationFrame(() => this.draw());
    }
  }

  draw() {
    this.drawRequested = false;
    if (!this.frame) return;
    const { canvas, context, frameCanvas, frameContext, image } = this;
    const { areas, whole, picture } = this.frame;
    if (frameCanvas.width !== image.width || frameCanvas.height !== image.height) {
      frameCanvas.width = image.width;
      frameCanvas.height = image.height;
    }
    context.imageSmoothingEnabled = false;
    if (whole) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    // Each axis of the picture is a whole multiple of the image's, so every area lands on
    // whole canvas pixels.
    const across = picture.width / image.width;
    const down = picture.height / image.height;
    // All the areas are put before any is drawn: a put after a draw from the same canvas
    // makes the browser copy that canvas whole first.
    for (const area of areas) frameContext.putImageData(image, 0, 0, area.x, area.y, area.width, area.height);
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

  // The largest 4:3 canvas that fits beside the clip list and, from its place on the page,
  // within the window's height, in whole device pixels.
  layOut() {
    const { canvas } = this;
    const available = this.room.clientWidth;
    const top = canvas.getBoundingClientRect().top + window.scrollY;
    const byHeight = Math.floor((Math.max(window.innerHeight - top - 16, 240) * 4) / 3);
    const width = Math.max(320, Math.floor(Math.min(available, byHeight, largestCanvas.width) / 4) * 4);
    const height = (width / 4) * 3;
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    const pixels = { width: Math.round(width * ratio), height: Math.round(height * ratio) };
    if (canvas.width !== pixels.width || canvas.height !== pixels.height) {
      canvas.width = pixels.width;
      canvas.height = pixels.height;
      this.onResized();
    }
  }
}
