// The last step of the site's build: names the build by a hash of its files, writes that
// name into the page (index.html) and into the service worker (sw.js) with the list of
// files the worker keeps, and writes a .gz and a .br copy beside every file that
// compresses, for servers that send them to browsers that accept them.
//   node tools/web/pack_site.mjs SITE_DIR WEB_SOURCE_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// The files of the site besides index.html and sw.js, which this writes; those loaded with
// the build's name (?v=) first.
const VERSIONED = ['page.js', 'page.css', 'hoxen-glimp.js', 'hoxen-glimp.wasm', 'data/bgm.drm',
                   'data/ql8_snd.dat', 'data/ql8_wav.dat', 'data/quorl008.wri'];
const PLAIN = ['manifest.webmanifest', 'icons/192x192/hoxen-glimp.png',
               'icons/512x512/hoxen-glimp.png'];
// Pictures are compressed already.
const COMPRESSED = new Set(['.png']);

const [site, source] = process.argv.slice(2);
if (!site || !source) {
  console.error('usage: node tools/web/pack_site.mjs SITE_DIR WEB_SOURCE_DIR');
  process.exit(2);
}

function write(name, bytes) {
  const file = path.join(site, name);
  const stale = fs.existsSync(file) && fs.readFileSync(file).equals(bytes);
  if (!stale) {
    fs.writeFileSync(file, bytes);
  }
}

const template = (name) => fs.readFileSync(path.join(source, name), 'utf8');
const index = template('index.html');
const worker = template('sw.js');

// The build's name: every file, with its name, and the two templates.
const hash = crypto.createHash('sha256');
for (const name of [...VERSIONED, ...PLAIN]) {
  hash.update(name + '\0');
  hash.update(fs.readFileSync(path.join(site, name)));
}
hash.update(index);
hash.update(worker);
const version = hash.digest('hex').slice(0, 16);

const files = ['index.html', ...VERSIONED.map((f) => `${f}?v=${version}`), ...PLAIN];
write('index.html', Buffer.from(index.replaceAll('@HG_SITE_VERSION@', version)));
write('sw.js', Buffer.from(worker.replace('@HG_SITE_VERSION@', version)
                                 .replace('@HG_SITE_FILES@', JSON.stringify(files, null, 2))));

for (const name of ['index.html', 'sw.js', ...VERSIONED, ...PLAIN]) {
  if (COMPRESSED.has(path.extname(name))) {
    continue;
  }
  const bytes = fs.readFileSync(path.join(site, name));
  const gz = zlib.gzipSync(bytes, {level: 9});
  const br = zlib.brotliCompressSync(bytes, {
    params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11,
             [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length},
  });
  for (const [suffix, packed] of [['.gz', gz], ['.br', br]]) {
    const out = name + suffix;
    if (packed.length < bytes.length) {
      write(out, packed);
    } else {
      fs.rmSync(path.join(site, out), {force: true});
    }
  }
}
console.log(`site build ${version}`);
