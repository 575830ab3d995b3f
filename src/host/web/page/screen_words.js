// The text screen's words as text in the page, for screen readers: a live region mirrors each
// row that shows words, as it changes (the prompt, what is typed, the summary, every refusal),
// and holds the page's own announcements (each new clip). The words are read from the text
// screen in the programs' memory through one small call; in graphics there are none.

// Enough for 25 rows of 80 characters of three bytes each, and their line ends.
const capacity = 8192;

export class ScreenWords {
  // `rows` is the element the rows go into, `announcement` the one for announcements;
  // `onTextShown(shown)` is called when the screen turns to text or back to graphics.
  constructor({ rows, announcement, onTextShown }) {
    this.rows = rows;
    this.announcement = announcement;
    this.onTextShown = onTextShown;
    this.read = () => null;
    this.words = null;
  }

  attach(programs) {
    const buffer = programs._malloc(capacity);
    const decoder = new TextDecoder();
    this.read = () => {
      const length = programs._web_text_screen(buffer, capacity);
      return length > 0 ? decoder.decode(programs.HEAPU8.subarray(buffer, buffer + length)) : null;
    };
  }

  // Called after each frame drawn: only rows that changed are written again, so a screen
  // reader hears what is new, not the whole screen.
  update() {
    const words = this.read();
    if (words === this.words) return;
    const wasText = this.words !== null;
    this.words = words;
    const lines = (words ?? '').split('\n').map((line) => line.trim()).filter((line) => line !== '');
    const { children } = this.rows;
    lines.forEach((line, at) => {
      if (at < children.length) {
        if (children[at].textContent !== line) children[at].textContent = line;
      } else {
        const row = document.createElement('p');
        row.textContent = line;
        this.rows.append(row);
      }
    });
    while (children.length > lines.length) children[children.length - 1].remove();
    if (wasText !== (words !== null)) this.onTextShown(words !== null);
  }

  announce(text) {
    this.announcement.textContent = text;
  }

  clear() {
    this.words = null;
    this.rows.replaceChildren();
  }
}
