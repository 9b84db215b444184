// The settings folder's IndexedDB database (IDBFS names it after the folder),
// made usable whatever another page of this origin left there: it is opened
// at whatever version it has, upgraded only to add IDBFS's store where that is
// missing (other stores are kept), and a TORMELD.INI that loaded as a folder is
// removed. What cannot be repaired is reported, for the page to offer a reset.
"use strict";

const SETTINGS_FILE = "TORMELD.INI";
const STORAGE_DEADLINE_MS = 5000; // an upgrade that another tab blocks

class TormeldSettingsStore {
  constructor(FS, IDBFS, folder) {
    this.FS = FS;
    this.IDBFS = IDBFS;
    this.folder = folder;
  }

  // "" once the settings are loaded (or there are none yet), else the reason.
  async load() {
    try {
      await this.chooseVersion();
      await this.sync(true);
      if (this.removeFolderFile()) await this.sync(false);
      return "";
    } catch (e) {
      return describe(e);
    }
  }

  // Writes the folder back: "" or the reason.
  async store() {
    try {
      await this.sync(false);
      return "";
    } catch (e) {
      return describe(e);
    }
  }

  // Forgets what the database holds for the settings (their store's records,
  // or the whole database where it cannot be opened), then loads again.
  async reset() {
    const name = this.folder;
    const cached = this.IDBFS.dbs[name];
    if (cached) cached.close();
    delete this.IDBFS.dbs[name];
    try {
      await withDatabase(name, undefined, (db) => {
        if (!db.objectStoreNames.contains(this.IDBFS.DB_STORE_NAME)) throw new Error("no settings store");
        return request(db.transaction(this.IDBFS.DB_STORE_NAME, "readwrite").objectStore(this.IDBFS.DB_STORE_NAME).clear());
      });
    } catch (e) {
      await deadline(request(indexedDB.deleteDatabase(name)), "the settings storage is in use by another tab");
    }
    return this.load();
  }

  // IDBFS opens one fixed version: take the one there is, or one above it
  // where its store or index is missing (the upgrade adds them).
  async chooseVersion() {
    const wanted = 21; // IDBFS's own
    const found = await withDatabase(this.folder, undefined, (db) => {
      const store = this.IDBFS.DB_STORE_NAME;
      const complete = db.objectStoreNames.contains(store) &&
        db.transaction(store).objectStore(store).indexNames.contains("timestamp");
      return { version: db.version, complete };
    });
    if (found.version < wanted) this.IDBFS.DB_VERSION = wanted;
    else this.IDBFS.DB_VERSION = found.complete ? found.version : found.version + 1;
  }

  sync(populate) {
    const done = new Promise((resolve, reject) =>
      this.FS.syncfs(populate, (err) => (err ? reject(err) : resolve())));
    return deadline(done, "the settings storage is in use by another tab");
  }

  // A record that made TORMELD.INI a folder: the file cannot be written
  // until it goes. True when something was removed.
  removeFolderFile() {
    const path = `${this.folder}/${SETTINGS_FILE}`;
    let stat;
    try {
      stat = this.FS.stat(path);
    } catch (e) {
      return false;
    }
    if (!this.FS.isDir(stat.mode)) return false;
    const remove = (p) => {
      if (this.FS.isDir(this.FS.stat(p).mode)) {
        for (const name of this.FS.readdir(p)) if (name !== "." && name !== "..") remove(`${p}/${name}`);
        this.FS.rmdir(p);
      } else {
        this.FS.unlink(p);
      }
    };
    remove(path);
    console.warn(`settings storage: ${SETTINGS_FILE} was a folder; removed`);
    return true;
  }
}

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

// Opens the database (at its own version when none is given), runs use(db)
// and closes it again.
function withDatabase(name, version, use) {
  return new Promise((resolve, reject) => {
    let r;
    try {
      r = version === undefined ? indexedDB.open(name) : indexedDB.open(name, version);
    } catch (e) {
      reject(e);
      return;
    }
    r.onsuccess = async () => {
      const db = r.result;
      try {
        resolve(await use(db));
      } catch (e) {
        reject(e);
      } finally {
        db.close();
      }
    };
    r.onerror = () => reject(r.error);
  });
}

function deadline(promise, reason) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(reason)), STORAGE_DEADLINE_MS);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

function describe(e) {
  if (!e) return "unknown error";
  if (e.name && e.message) return `${e.name}: ${e.message}`;
  return String(e.message || e);
}
