// The clips the page keeps: every clip in the tab's memory, and each also in the browser's own
// storage (IndexedDB) as soon as it is whole, so that a reload, a closed tab or a restarted
// browser still lists it. Where the browser refuses the storage (a private window, storage
// switched off) or it is full, the clip stays in memory only and is counted as not kept, so
// that the page can say so and warn before the tab is closed.
//
// A clip: { name, bytes: Uint8Array, date: Date, kept: boolean }.

const databaseName = 'pixnab';
const storeName = 'clips';

function request(call) {
  return new Promise((resolve, reject) => {
    call.onsuccess = () => resolve(call.result);
    call.onerror = () => reject(call.error);
  });
}

function openDatabase() {
  return new Promise((resolve, reject) => {
    let opening;
    try {
      opening = indexedDB.open(databaseName, 1);
    } catch (error) {
      reject(error);
      return;
    }
    opening.onupgradeneeded = () => opening.result.createObjectStore(storeName, { keyPath: 'name' });
    opening.onsuccess = () => resolve(opening.result);
    opening.onerror = () => reject(opening.error);
    opening.onblocked = () => reject(new Error('another tab holds the storage'));
  });
}

// A write or removal as one transaction, done once the browser has it on disk.
function change(database, work) {
  return new Promise((resolve, reject) => {
    const transaction = database.transaction(storeName, 'readwrite');
    work(transaction.objectStore(storeName));
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new Error('the browser stopped the write'));
  });
}

function why(error) {
  if (error?.name === 'QuotaExceededError') return 'the browser\'s storage for this page is full';
  return error?.message || String(error);
}

// Other tabs of the page are told of each change, and read the kept clips again.
const channelName = 'pixnab-clips';

export class ClipStore {
  constructor(database, problem) {
    this.database = database;
    this.clips = new Map();
    // Why the last clip could not be kept, while any clip is in memory only.
    this.problem = problem;
    // Called when another tab changed the kept clips and they have been read again.
    this.onChange = () => {};
    this.persistAsked = false;
    this.channel = typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(channelName);
    if (this.channel) this.channel.onmessage = () => this.readAgain();
  }

  async readKept() {
    const all = await request(this.database.transaction(storeName).objectStore(storeName).getAll());
    const kept = new Map();
    for (const { name, bytes, date } of all) kept.set(name, { name, bytes, date, kept: true });
    return kept;
  }

  // The kept clips as storage has them now, with this tab's clips that are not kept.
  async readAgain() {
    if (!this.database) return;
    try {
      const kept = await this.readKept();
      for (const clip of this.clips.values()) if (!clip.kept && !kept.has(clip.name)) kept.set(clip.name, clip);
      // A clip unchanged stays the same object, so that its addresses and preview stay too.
      for (const [name, clip] of kept) {
        const known = this.clips.get(name);
        if (known && known.kept && known.date.getTime() === clip.date.getTime()) kept.set(name, known);
      }
      this.clips = kept;
      this.onChange();
    } catch {
      // Read again at the next change.
    }
  }

  // Once there is a clip to lose: storage the browser may clear when the disk runs short
  // unless the page asks it not to (browsers grant or refuse this by their own rules).
  askToPersist() {
    if (this.persistAsked || !navigator.storage?.persist) return;
    this.persistAsked = true;
    navigator.storage.persisted().then((already) => already || navigator.storage.persist()).catch(() => {});
  }

  told() {
    this.channel?.postMessage('changed');
  }

  // The store, with every clip kept from earlier visits; never fails: without storage it
  // holds the clips in memory and says why in `problem`.
  static async open() {
    let database = null;
    let problem = null;
    try {
      database = await openDatabase();
    } catch (error) {
      problem = `the browser refuses this page its storage (${why(error)})`;
    }
    const store = new ClipStore(database, problem);
    if (database) {
      try {
        store.clips = await store.readKept();
      } catch (error) {
        store.problem = `the clips kept earlier could not be read (${why(error)})`;
      }
    }
    return store;
  }

  list() {
    return [...this.clips.values()].sort((a, b) => a.date - b.date || a.name.localeCompare(b.name));
  }

  get(name) {
    return this.clips.get(name);
  }

  // Clips held in memory only: lost when the tab closes.
  unkept() {
    return this.list().filter((clip) => !clip.kept);
  }

  // Keeps a clip under its name, replacing one of the same name as the program replaces the
  // file. The clip is in memory at once; the promise settles when storage has it, or not.
  async put(name, bytes, date = new Date()) {
    const clip = { name, bytes, date, kept: false };
    this.clips.set(name, clip);
    await this.keep(clip);
    return clip;
  }

  async keep(clip) {
    if (!this.database) return;
    try {
      const { name, bytes, date } = clip;
      await change(this.database, (store) => store.put({ name, bytes, date }));
      // Kept unless replaced or removed meanwhile.
      if (this.clips.get(clip.name) === clip) clip.kept = true;
      if (this.unkept().length === 0) this.problem = null;
      this.told();
      this.askToPersist();
    } catch (error) {
      this.problem = `the clip could not be kept in the browser's storage: ${why(error)}`;
    }
  }

  async remove(name) {
    const clip = this.clips.get(name);
    this.clips.delete(name);
    if (this.database && clip?.kept) {
      await change(this.database, (store) => store.delete(name));
      this.told();
    }
    return clip;
  }

  // Gives a clip a new name, replacing any clip of that name; in storage in one transaction.
  async rename(from, to) {
    const clip = this.clips.get(from);
    if (!clip || from === to) return clip;
    const renamed = { ...clip, name: to };
    this.clips.delete(from);
    this.clips.set(to, renamed);
    if (this.database && clip.kept) {
      try {
        await change(this.database, (store) => {
          store.delete(from);
          store.put({ name: to, bytes: clip.bytes, date: clip.date });
        });
        this.told();
      } catch (error) {
        renamed.kept = false;
        this.problem = `the new name could not be kept in the browser's storage: ${why(error)}`;
      }
    }
    return renamed;
  }

  // Puts back a clip removed a moment ago.
  async restore(clip) {
    const back = { ...clip, kept: false };
    this.clips.set(back.name, back);
    await this.keep(back);
    return back;
  }
}
