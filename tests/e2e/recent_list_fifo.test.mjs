// Whatever stands at the desktop's recent-files list that is not a regular
// file (here a FIFO, which a plain open waits on for ever) leaves the open
// dialog working and the file as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { lstatSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { pathSession, startApp, stopApp, openThroughDialog, invoke } from './page_steps.mjs';

const session = pathSession('recent-fifo', { start: false });

describe('a FIFO at the recent-files list', { skip: session.skip }, () => {
  test('the open dialog opens, the file is opened, the FIFO stays', async () => {
    const data = session.env.XDG_DATA_HOME;
    mkdirSync(data, { recursive: true });
    const list = join(data, 'recently-used.xbel');
    execFileSync('mkfifo', [list]);
    const file = join(session.files, 'clients.csv');
    writeFileSync(file, 'nom;ville\nAnne;Lyon\n');
    const driver = await startApp(session.env);
    try {
      await openThroughDialog(driver, file);
      // Still answering after the dialog.
      assert.equal((await invoke(driver, 'table_info', {})).ok, true);
      assert.equal(lstatSync(list).isFIFO(), true);
    } finally {
      await stopApp(driver);
    }
  });
});
