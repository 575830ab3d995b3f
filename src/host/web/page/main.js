// The page around the programs: it loads them, gives them the canvas through the host's side,
// and opens the files it is given with them.
import { Drawing } from './drawing.js';
import { ClipStore } from './clip-store.js';
import { Conversion, PixprepTasks } from './conversion.js';
import { EventQueue } from './events.js';
import { Files, confine, folders, say } from './files.js';
import { Gallery } from './gallery.js';
import { listenToInput } from './input.js';
import { Milestone, reach } from './milestones.js';
import { keepForOffline } from './offline.js';
import { PageEvent } from './page_tables.js';
import { hostSide } from './protocol.js';
import { ScreenWords } from './screen_words.js';

const $ = (id) => document.getElementById(id);
const elements = {
  title: $('title'), start: $('start'), stage: $('stage'), status: $('status'), keysState: $('keys-state'),
  chooser: $('chooser'), dithering: $('dithering'), clipList: $('clip-list'), downloadAll: $('download-all'),
  readout: $('readout'), storage: $('storage'),
  undo: $('undo'), converting: $('converting'), progress: $('progress'), step: $('step'), cancel: $('cancel'),
  paletteChoice: $('palette-choice'), paletteName: $('palette-name'), asItIs: $('as-it-is'), ownColours: $('own-colours'),
};
const canvas = $('screen');
const typing = $('typing');
let files = null;
let textShown = false;

// Who takes the keys for the program: the canvas, or the text field while the screen shows
// text, so that every way of typing reaches the prompt.
const holder = () => (textShown ? typing : canvas);
const hasKeys = () => document.activeElement === canvas || document.activeElement === typing;
const screenWords = new ScreenWords({
  rows: $('screen-words'),
  announcement: $('announcement'),
  onTextShown(shown) {
    textShown = shown;
    // The keys follow the screen while the program has them.
    if (hasKeys() && document.activeElement !== holder()) holder().focus({ preventScroll: true });
  },
});
// A clip is whole once the program waits for the key after it: look for new ones then.
const queue = new EventQueue(() => files?.listClips());
// The program goes on once a frame drawn is on its way to the screen, in a task of its own:
// woken inside the animation frame, its next burst would hold back that frame's commit.
const afterFrame = new MessageChannel();
afterFrame.port1.onmessage = () => {
  if (!drawing.framePending()) queue.wake(true);
  screenWords.update();
};
const drawing = new Drawing({
  canvas,
  stage: elements.stage,
  room: $('work'),
  onDrawn: () => afterFrame.port2.postMessage(null),
  onResized: () => page.canvasResized(),
});
const page = hostSide({ queue, drawing, elements, screenWords });
// What the programs print, kept from their start on (start-programs.js).
const messages = window.programMessages ?? [];
window.programMessages = messages;
const offlineDelayMs = 2000;
const conversion = new Conversion(elements);
const tasks = new PixprepTasks();
const clipStore = ClipStore.open();

listenToInput({ canvas, typing, keyButtons: document.querySelectorAll('#keys .key'), queue, holder, hasKeys });

// The status line says when the program does not have the keys, and how to give them back.
function showKeysState() {
  const away = queue.accepting && !elements.stage.hidden && !hasKeys();
  elements.keysState.textContent = away
    ? 'The picture does not have the keys: Tab back to it, or click it once (that click fixes no corner).' : '';
}
document.addEventListener('focusin', showKeysState);
document.addEventListener('focusout', () => setTimeout(showKeysState));

window.addEventListener('resize', () => {
  if (queue.accepting) drawing.layOut();
});
document.addEventListener('fullscreenchange', () => {
  if (queue.accepting) drawing.layOut();
});
// What stands above and below the canvas can change its height while a program runs (a line
// of text wrapping anew, the text field's help shown with the text screen): the canvas then
// takes the room there is again.
const around = new ResizeObserver(() => {
  if (queue.accepting && !elements.stage.hidden) drawing.layOut();
});
for (const id of ['status', 'keys-state', 'caption', 'readout', 'keys', 'screen-help', 'typing-help']) around.observe($(id));
around.observe(document.querySelector('header'));
$('full-screen').addEventListener('click', () => {
  canvas.requestFullscreen().then(() => canvas.focus({ preventScroll: true }))
    .catch((error) => say(elements.status, `Full screen is not available here: ${error.message}`));
});
$('stop').addEventListener('click', () => queue.push([PageEvent.stop, 0, 0]));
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

// Why the programs could not start, in words a user can act on.
function cannotLoad(error) {
  const text = String(error?.message ?? error);
  let why = `The programs could not be loaded: ${text}`;
  if (/unsafe-eval|Content Security Policy|CSP/i.test(text)) {
    why = 'The programs could not be loaded: this page\'s security policy does not allow WebAssembly '
      + `(it needs script-src 'self' 'wasm-unsafe-eval'). The browser said: ${text}`;
  }
  say(elements.status, why, 'error');
}

elements.chooser.disabled = true;
say(elements.status, 'Starting the programs...');
// start-programs.js started them from the page's head.
const started = window.programsStarted
  ?? Promise.reject(new Error('start-programs.js did not arrive or was not allowed to run, so nothing can be opened.'));
started.then((programs) => {
  programs.page = page;
  for (const folder of folders) programs.FS.mkdir(folder);
  confine(programs.FS);
  screenWords.attach(programs);
  files = new Files({ programs, queue, page, messages, elements, conversion, tasks,
    announce: (text) => screenWords.announce(text) });
  elements.chooser.disabled = false;
  say(elements.status, '');
  reach(Milestone.ready);
  document.body.dataset.ready = 'yes';
  // The kept clips are listed once the browser's storage answers: the page does not wait for it.
  clipStore.then((store) => {
    files.setGallery(new Gallery({ store, tasks, elements, show: (clip) => files.show(clip),
      say: (text, kind) => files.say(text, kind) }));
    document.body.dataset.clips = 'listed';
    // Not at once: the worker's first install fetches every file of the page again, which
    // would slow a picture opened the moment the page is ready.
    setTimeout(keepForOffline, offlineDelayMs);
  });
}, cannotLoad);
