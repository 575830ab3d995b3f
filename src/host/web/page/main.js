// The page around the programs: it loads them, gives them the canvas through the host's side,
// and opens the files it is given with them.
import { Drawing } from './drawing.js';
import { EventQueue } from './events.js';
import { Files, folders, say } from './files.js';
import { listenToCanvas } from './input.js';
import { Milestone, reach } from './milestones.js';
import { PageEvent } from './page_tables.js';
import { hostSide } from './protocol.js';

const $ = (id) => document.getElementById(id);
const elements = {
  title: $('title'), start: $('start'), stage: $('stage'), status: $('status'), chooser: $('chooser'),
  dithering: $('dithering'), clipList: $('clip-list'), downloadAll: $('download-all'),
};
const canvas = $('screen');
let files = null;
// A clip is whole once the program waits for the key after it: look for new ones then.
const queue = new EventQueue(() => files?.listClips());
const drawing = new Drawing({
  canvas,
  room: elements.stage.parentElement,
  onDrawn: () => queue.wake(true),
  onResized: () => page.canvasResized(),
});
const page = hostSide({ queue, drawing, elements });
const messages = [];

listenToCanvas(canvas, queue);
window.addEventListener('resize', () => {
  if (queue.accepting) drawing.layOut();
});
$('stop').addEventListener('click', () => queue.push([PageEvent.stop, 0, 0]));
elements.downloadAll.addEventListener('click', () => files?.downloadAll());
elements.chooser.addEventListener('change', () => {
  if (elements.chooser.files.length > 0) files?.open(elements.chooser.files[0]);
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  if (files?.running) {
    say(elements.status, 'Finish with the program first (Esc ends pixnab, any key rvxview).');
    return;
  }
  if (event.dataTransfer.files.length > 0) files?.open(event.dataTransfer.files[0]);
});

elements.chooser.disabled = true;
// createPrograms comes from programs.js, emscripten's loader, read before this module runs.
window.createPrograms({
  page,
  print: (line) => messages.push(line),
  printErr: (line) => messages.push(line),
  // The code compile.js began compiling.
  instantiateWasm(imports, receive) {
    window.programsCompiled.then((code) => WebAssembly.instantiate(code, imports)).then((instance) => receive(instance))
      .catch((error) => say(elements.status, `The programs could not be loaded: ${error}`, 'error'));
    return {};
  },
}).then((programs) => {
  for (const folder of folders) programs.FS.mkdir(folder);
  files = new Files({ programs, queue, page, messages, elements });
  elements.chooser.disabled = false;
  reach(Milestone.ready);
  document.body.dataset.ready = 'yes';
});
