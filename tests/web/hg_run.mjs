// The native hg-run, lock-step: keys in, each tick's trace lines out.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {top} from './browser.mjs';

export const hgRun = process.env.HG_RUN || path.join(top, 'build/debug/hg-run');

// A run directory of its own holding the four data files.
export function runDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hg-run-'));
  for (const f of ['bgm.drm', 'ql8_snd.dat', 'ql8_wav.dat', 'quorl008.wri']) {
    fs.copyFileSync(path.join(top, 'data', f), path.join(dir, f));
  }
  return dir;
}

// The fields of a trace line, numbers where they are numbers.
export function fields(line) {
  const f = {};
  for (const m of line.matchAll(/(\w+)=(\S*)/g)) {
    f[m[1]] = m[2] !== '' && !Number.isNaN(Number(m[2])) ? Number(m[2]) : m[2];
  }
  return f;
}

// hg-run --lockstep in dir with more options; tick(keys) resolves to the tick's trace
// lines once framesPerTick of them have come.
export function lockstep(dir, options, framesPerTick = 2) {
  const child = spawn(hgRun, ['--dir', dir, '--lockstep', ...options],
                      {stdio: ['pipe', 'pipe', 'inherit']});
  let pending = '';
  let waiting = null;
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    pending += chunk;
    if (waiting) {
      waiting();
    }
  });
  const ended = new Promise((resolve) => child.on('close', resolve));
  return {
    async tick(keys) {
      child.stdin.write(keys.join(' ') + '\n');
      for (;;) {
        const lines = pending.split('\n');
        if (lines.length - 1 >= framesPerTick) {
          const taken = lines.slice(0, framesPerTick).map((l) => l + '\n').join('');
          pending = lines.slice(framesPerTick).join('\n');
          return taken;
        }
        await new Promise((resolve) => { waiting = resolve; });
        waiting = null;
      }
    },
    async end() {
      child.stdin.end();
      return ended;
    },
  };
}
