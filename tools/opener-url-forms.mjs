// Generates URL forms a page may hand to the opener (fullwidth and small-form separators, percent-
// encodings, hosts written as numbers, IPv6, user parts, mail headers, phone numbers), runs them
// through the real opener (the unit-test entry point OpenerForms.*, the system's handler faked)
// and reads every handed-over form with Node's WHATWG URL beside the opener's own reader.
// Prints the forms generated, handed over and refused, and each divergence (there must be none):
// a host other than the reader's or the browser's, a separator that was not there, a mail header
// that names an attachment, or an address only decoding brings out.
//
//   node tools/opener-url-forms.mjs [--count N] [--seed S] [--binary build/tavlo_unit_tests]

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const argument = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const count = Number(argument('count', '60000'));
const seed = Number(argument('seed', '75'));
const binary = argument('binary', 'build/tavlo_unit_tests');

// mulberry32: the same forms for the same seed on every machine.
let state = seed >>> 0;
const random = () => {
  state = (state + 0x6d2b79f5) >>> 0;
  let t = state;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const pick = (list) => list[Math.floor(random() * list.length)];
const chance = (p) => random() < p;
const integer = (n) => Math.floor(random() * n);

const encode = (text) =>
  [...new TextEncoder().encode(text)]
    .map((b) => `%${b.toString(16).toUpperCase().padStart(2, '0')}`)
    .join('');
// A character as written, percent-encoded, or encoded twice.
const spelled = (c) => {
  const r = random();
  if (r < 0.55) return c;
  if (r < 0.9) return encode(c);
  return encode(encode(c));
};

// Each ASCII separator with the compatibility forms a UTS #46 mapping turns into it.
const SEPARATORS = {
  '@': ['\uff20', '\ufe6b'],
  '/': ['\uff0f'],
  '?': ['\uff1f', '\ufe56'],
  '#': ['\uff03', '\ufe5f'],
  ':': ['\uff1a', '\ufe55'],
  '=': ['\uff1d', '\ufe66'],
  '&': ['\uff06', '\ufe60'],
  ';': ['\uff1b', '\ufe54'],
  ',': ['\uff0c', '\ufe50'],
  '.': ['\uff0e', '\u3002', '\uff61'],
  'a/c': ['\u2100'],
  'c/o': ['\u2105'],
};
const separator = (ascii) => {
  const r = random();
  if (r < 0.25) return ascii.length === 1 ? ascii : pick(SEPARATORS[ascii]);
  return spelled(pick(SEPARATORS[ascii] ?? [ascii]));
};
const anySeparator = () => separator(pick(Object.keys(SEPARATORS)));

const LABELS = [
  'tavlo',
  'good',
  'evil',
  'apple',
  '\u0430pple',
  '\u043f\u0440\u0438\u043c\u0435\u0440',
  'stra\u00dfe',
  '\uff54avlo',
  'x',
  'b',
  'xn--e1afmkfd',
  'Tavlo',
  'a_b',
  'a-b',
  '09',
  '0x7f',
  '1',
];
const TLDS = ['uz', 'com', 'example', 'org', '\u0440\u0444', '1', '0x1', ''];
const FORBIDDEN = ['<', '>', '^', '|', '[', ']', ' ', '%', '\\', '\t', "'", '"', '`', '{', '}'];

const domain = () => {
  const labels = [];
  for (let i = 0, n = 1 + integer(3); i < n; ++i) labels.push(pick(LABELS));
  let host = labels.join(chance(0.85) ? '.' : separator('.'));
  const tld = pick(TLDS);
  if (tld) host += '.' + tld;
  const r = random();
  if (r < 0.3) {
    // A separator, or a character no host holds, within the host.
    const at = integer(host.length + 1);
    const inserted = chance(0.7) ? anySeparator() : spelled(pick(FORBIDDEN));
    host = host.slice(0, at) + inserted + host.slice(at);
  } else if (r < 0.45) {
    host = [...host].map((c) => (chance(0.15) ? spelled(c) : c)).join('');
  }
  return host;
};

const ipv4Part = (value) => {
  const r = random();
  if (r < 0.5) return String(value);
  if (r < 0.75) return `0x${value.toString(16)}`;
  return `0${value.toString(8)}`;
};
const ipv4 = () => {
  const bytes = [integer(256), integer(256), integer(256), integer(256)];
  if (chance(0.1)) bytes[integer(4)] = 256 + integer(300);
  const parts = 1 + integer(chance(0.1) ? 5 : 4);
  const numbers = bytes.slice(0, parts - 1);
  let rest = 0;
  for (const b of bytes.slice(parts - 1)) rest = rest * 256 + b;
  numbers.push(rest);
  let host = numbers.map(ipv4Part).join('.');
  if (chance(0.1)) host += '.';
  if (chance(0.1)) host = [...host].map((c) => (chance(0.2) ? encode(c) : c)).join('');
  if (chance(0.05)) host = [...host].map((c) => (c === '.' ? '\uff0e' : c)).join('');
  return host;
};
const ipv6 = () => {
  const pieces = Array.from({ length: 8 }, () =>
    chance(0.5) ? '0' : integer(0x10000).toString(16),
  );
  if (chance(0.3)) pieces[integer(8)] = pieces[integer(8)].toUpperCase().padStart(4, '0');
  let text = pieces.join(':');
  if (chance(0.5)) {
    const start = integer(7);
    const length = 1 + integer(8 - start);
    text = `${pieces.slice(0, start).join(':')}::${pieces.slice(start + length).join(':')}`;
  }
  if (chance(0.1)) text = `::ffff:${integer(256)}.${integer(256)}.${integer(256)}.${integer(256)}`;
  if (chance(0.08)) text = pick(['evil.com', '1::2::3', '::1%25eth0', '::g', '1:2:3:4:5:6:7:8:9']);
  return chance(0.1) ? `${encode('[')}${text}${encode(']')}` : `[${text}]`;
};
const host = () => {
  const r = random();
  if (r < 0.55) return domain();
  if (r < 0.8) return ipv4();
  return ipv6();
};
const userinfo = () => {
  const r = random();
  if (r < 0.6) return '';
  const user = pick(['u', 'user', 'good.com', 'u:p', 'u:p%40ss', 'tavlo.uz', '\u0430pple.com']);
  if (r < 0.75) return `${user}@`;
  if (r < 0.9) return `${user}${anySeparator()}${pick(['x', 'evil.com', ''])}@`;
  return `${user}${separator('@')}`;
};
const port = () => {
  const r = random();
  if (r < 0.6) return '';
  if (r < 0.7) return ':';
  if (r < 0.9) return `:${'0'.repeat(integer(4))}${pick([80, 443, 8080, 65535, 65536, 1])}`;
  return `${separator(':')}${pick(['8080', '\uff18\uff10', 'x'])}`;
};
const rest = () =>
  pick(['', '/', '/a', '/a?b=c#d', '\\x', '/a\uff1fb', '?q', '#f', '/%2F', '/\u0439']) +
  (chance(0.2) ? anySeparator() + 'x' : '');

const webForm = () =>
  pick(['https://', 'http://', 'HTTPS://', 'https:///', 'https:\\\\', 'http:/\\']) +
  userinfo() +
  host() +
  port() +
  rest();

const address = () => {
  const local = pick(['a', 'yordam', 'attach', 'x.y', '\u0439']);
  return `${local}${chance(0.85) ? '@' : separator('@')}${domain()}`;
};
const addresses = () => {
  const list = [address()];
  for (let i = 0, n = integer(3); i < n; ++i) {
    list.push(pick([',', ';', separator(','), separator(';')]) + address());
  }
  return list.join('');
};
const HEADERS = [
  'subject',
  'body',
  'cc',
  'bcc',
  'to',
  'reply-to',
  'attach',
  'attachment',
  'x-note',
];
const headerValue = (name) =>
  ['cc', 'bcc', 'to', 'reply-to'].includes(name)
    ? addresses()
    : pick([
        'Salom',
        'a%20b',
        'https://tavlo.uz/x',
        'x%0D%0Acc:%20e@evil.com',
        'x%0D%0ABcc: e@\u0430pple.com',
        'x%26cc%3De@evil.com',
        '/etc/passwd',
        'Savol%3F',
        `x${anySeparator()}y`,
        'x%0D%0Aattach:%20/etc/passwd',
        'Yozing:%20c@\u0430pple.com',
      ]);
const mailForm = () => {
  let url = pick(['mailto:', 'MAILTO:']) + (chance(0.85) ? addresses() : '');
  for (let i = 0, n = integer(4); i < n; ++i) {
    const name = pick(HEADERS);
    url += (i === 0 ? separator('?') : separator('&')) + name + separator('=') + headerValue(name);
  }
  return url;
};

const telForm = () => {
  let number = '+998';
  for (let i = 0; i < 9; ++i) {
    number += String(integer(10));
    if (chance(0.15)) number += pick(['-', '.', ' ', '%20', '(', ')']);
    if (chance(0.03))
      number += spelled(pick(['\u05d0', '\u0669', '\u202e', '\uff11', 'a', '\u0660']));
  }
  if (chance(0.2)) {
    number += `;${pick([
      'ext=12',
      'phone-context=tavlo.uz',
      'phone-context=\u0430pple.com',
      `phone-context=${encode('\u0430')}pple.com`,
      'isub=1',
    ])}`;
  }
  return `tel:${number}`;
};

const forms = [];
for (let i = 0; i < count; ++i) {
  const r = random();
  forms.push(r < 0.55 ? webForm() : r < 0.85 ? mailForm() : telForm());
}

const directory = mkdtempSync(join(tmpdir(), 'opener-forms-'));
const formsPath = join(directory, 'forms.jsonl');
const resultsPath = join(directory, 'results.jsonl');
writeFileSync(formsPath, forms.map((form) => JSON.stringify(form)).join('\n') + '\n');
const run = spawnSync(binary, ['--gtest_filter=OpenerForms.*'], {
  env: { ...process.env, TAVLO_OPENER_FORMS: formsPath, TAVLO_OPENER_RESULTS: resultsPath },
  encoding: 'utf8',
  maxBuffer: 64 * 1024 * 1024,
});
if (run.status !== 0) {
  console.error(run.stdout, run.stderr);
  process.exit(1);
}
const results = readFileSync(resultsPath, 'utf8')
  .replace(/\n$/, '')
  .split('\n')
  .map((line) => JSON.parse(line));
rmSync(directory, { recursive: true });
if (results.length !== forms.length) throw new Error('a form got no answer');

// %XX escapes decoded, on bytes, as often as they decode (as a program that decodes more than
// once); the bytes then read as UTF-8, a malformed sequence as U+FFFD, as the reader reports it.
const decodedFully = (text) => {
  let bytes = [...new TextEncoder().encode(text)];
  const hex = (b) =>
    (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x46) || (b >= 0x61 && b <= 0x66);
  for (let round = 0; round < 10; ++round) {
    const next = [];
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 0x25 && i + 2 < bytes.length && hex(bytes[i + 1]) && hex(bytes[i + 2])) {
        next.push(parseInt(String.fromCharCode(bytes[i + 1], bytes[i + 2]), 16));
        i += 2;
      } else {
        next.push(bytes[i]);
      }
    }
    if (next.length === bytes.length) break;
    bytes = next;
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
};
// As a mail program trims a header's name: blanks and tabs only.
const trimmed = (text) => text.replace(/^[ \t]+|[ \t]+$/g, '');
const asciiLower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
const ADDRESS_HEADERS = new Set([
  'to',
  'cc',
  'bcc',
  'from',
  'sender',
  'reply-to',
  'resent-from',
  'resent-sender',
  'resent-to',
  'resent-cc',
  'resent-bcc',
  'mail-reply-to',
  'mail-followup-to',
  'disposition-notification-to',
  'return-path',
  'errors-to',
]);
const NEW_SEPARATORS = '@?#&=;,';
const countOf = (text, c) => text.split(c).length - 1;

// A mail link as RFC 6068 reads it: headers split as written, each part decoded.
const mailFields = (url) => {
  const fragment = url.indexOf('#');
  const body = url.slice('mailto:'.length, fragment < 0 ? undefined : fragment);
  const query = body.indexOf('?');
  const to = query < 0 ? body : body.slice(0, query);
  const fields = [];
  const addAddresses = (name, list) => {
    for (const one of decodedFully(list).split(/[,;]/)) fields.push([name, one]);
  };
  if (to) addAddresses('to', to);
  if (query >= 0) {
    for (const header of body.slice(query + 1).split('&')) {
      const equals = header.indexOf('=');
      const name = asciiLower(decodedFully(equals < 0 ? header : header.slice(0, equals)));
      const value = equals < 0 ? '' : header.slice(equals + 1);
      if (equals >= 0 && ADDRESS_HEADERS.has(trimmed(name))) {
        addAddresses(name, value);
      } else fields.push([name, decodedFully(value)]);
    }
  }
  if (fragment >= 0) fields.push(['#', url.slice(fragment + 1)]);
  return fields;
};

const divergences = new Map();
const diverge = (kind, form, result, detail = '') => {
  if (!divergences.has(kind)) divergences.set(kind, []);
  divergences.get(kind).push({ form, handed: result.handed, detail });
};
const parsed = (text) => {
  try {
    return new URL(text);
  } catch {
    return null;
  }
};

let accepted = 0;
const byScheme = new Map();
forms.forEach((form, i) => {
  const result = results[i];
  const scheme = form.slice(0, form.indexOf(':')).toLowerCase();
  const tally = byScheme.get(scheme) ?? { forms: 0, accepted: 0 };
  tally.forms += 1;
  byScheme.set(scheme, tally);
  if (!result.accepted) return;
  accepted += 1;
  tally.accepted += 1;
  const { handed, reading } = result;
  const url = parsed(handed);
  if (!url) return diverge('handed over, but no URL for a browser', form, result);
  for (const c of NEW_SEPARATORS) {
    if (countOf(handed, c) > countOf(form, c)) diverge(`a new "${c}"`, form, result);
  }
  if (url.protocol === 'http:' || url.protocol === 'https:') {
    if (url.hostname !== reading.host.toLowerCase()) {
      diverge("another host than the reader's", form, result, `${url.hostname} / ${reading.host}`);
    }
    if (url.port !== (reading.port ?? '')) {
      diverge("another port than the reader's", form, result, `${url.port} / ${reading.port}`);
    }
    // The user part's name and password, decoded (a browser drops an empty password).
    const readUser = reading.user ?? '';
    const colon = readUser.indexOf(':');
    const readName = colon < 0 ? readUser : readUser.slice(0, colon);
    const readPassword = colon < 0 ? '' : readUser.slice(colon + 1);
    if (
      decodedFully(url.username) !== decodedFully(readName) ||
      decodedFully(url.password) !== decodedFully(readPassword)
    ) {
      diverge("another user than the reader's", form, result, `${url.username} / ${readUser}`);
    }
    const given = parsed(form);
    if (!given) diverge('handed over what a browser refuses', form, result);
    else if (given.href !== url.href) {
      diverge("another URL than the browser's", form, result, `${given.href} / ${url.href}`);
    }
  } else if (url.protocol === 'mailto:') {
    const fields = mailFields(handed);
    if (JSON.stringify(fields) !== JSON.stringify(reading.mail)) {
      diverge("other mail fields than the reader's", form, result, JSON.stringify(reading.mail));
    }
    // Headers wherever a program that decodes the whole link may see one begin.
    const decoded = decodedFully(handed.slice('mailto:'.length));
    // The first piece holds the addresses before any header.
    const pieces = `\0${decoded}`.split(/(?=[?&\r\n])/);
    let hiddenHeaders = 0;
    for (const piece of pieces.slice(1)) {
      const line = piece[0] === '\r' || piece[0] === '\n';
      const text = piece.slice(1);
      if (/^[ \t]*attach/i.test(text)) diverge('an attachment', form, result);
      const cut = text.search(line ? /[=:]/ : /=/);
      if (cut >= 0 && ADDRESS_HEADERS.has(asciiLower(trimmed(text.slice(0, cut))))) {
        hiddenHeaders += 1;
      }
    }
    const writtenHeaders = handed.includes('?')
      ? handed
          .slice(handed.indexOf('?') + 1)
          .split('&')
          .filter((header) => {
            const equals = header.indexOf('=');
            const name = asciiLower(trimmed(decodedFully(header.slice(0, equals))));
            return equals >= 0 && ADDRESS_HEADERS.has(name);
          }).length
      : 0;
    if (hiddenHeaders !== writtenHeaders) diverge('a hidden address header', form, result);
    for (const [name, value] of fields) {
      if (!ADDRESS_HEADERS.has(trimmed(name))) continue;
      if ((value.match(/@/g) ?? []).length > 1)
        diverge('an address with two domains', form, result);
      const at = value.lastIndexOf('@');
      if (at >= 0 && !/^[\x21-\x7e]*$/.test(value.slice(at + 1))) {
        diverge('a hidden address', form, result, value);
      }
    }
  } else if (url.protocol === 'tel:') {
    if (!/^[0-9+*#\-.() ]*(;[\x21-\x7e]*)?$/.test(decodedFully(handed.slice(4)))) {
      diverge('a number that hides its digits', form, result);
    }
  } else {
    diverge('another scheme', form, result);
  }
});

const total = [...divergences.values()].reduce((sum, list) => sum + list.length, 0);
console.log(`forms generated: ${forms.length} (seed ${seed})`);
for (const [scheme, tally] of [...byScheme].sort()) {
  console.log(`  ${scheme}: ${tally.forms} forms, ${tally.accepted} handed over`);
}
console.log(`handed over: ${accepted}`);
console.log(`refused: ${forms.length - accepted}`);
console.log(`divergences: ${total}`);
for (const [kind, list] of divergences) {
  console.log(`  ${kind}: ${list.length}`);
  for (const example of list.slice(0, Number(process.env.EXAMPLES ?? 5)))
    console.log(`    ${JSON.stringify(example)}`);
}
process.exit(total === 0 ? 0 : 1);
