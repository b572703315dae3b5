// Reads an ADIF file with an ADIF parser written by others and prints what
// it found: a line for the header, then a line per record, each field as
// name=value, separated by tabs, in the order the parser gives them.
'use strict';
const fs = require('fs');
const { AdifParser } = require('adif-parser-ts');

const parsed = AdifParser.parseAdi(fs.readFileSync(process.argv[2], 'latin1'));
const line = (fields) => Object.entries(fields).map(([k, v]) => `${k}=${v}`).join('\t');
let out = 'header\t' + line(parsed.header || {}) + '\n';
for (const record of parsed.records || []) out += line(record) + '\n';
process.stdout.write(out);
