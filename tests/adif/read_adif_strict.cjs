// Reads an ADIF file with a strict ADIF reader written by others (tcadif):
// it refuses a QSO that lacks CALL, QSO_DATE, TIME_ON, BAND or FREQ, or
// MODE, or whose field values break the standard (an unknown MODE, a bad
// date). Prints "header" and its fields, then a line per record: "ok" and
// the fields as the reader normalised them, or "refused" and its reason.
'use strict';
const fs = require('fs');
const { Field, Header, QSO } = require('tcadif');

let text = fs.readFileSync(process.argv[2], 'latin1');
const line = (fields) => Object.entries(fields).map(([k, v]) => `${k}=${v}`).join('\t');
let out = '';
let entries = [];
for (;;) {
    const field = Field.parse(text);
    if (field === null) break;
    text = text.slice(field.bytesConsumed);
    if (field.fieldName !== 'EOR' && field.fieldName !== 'EOH') {
        entries.push(field.toEntry());
        continue;
    }
    const block = Object.fromEntries(entries);
    entries = [];
    try {
        if (field.fieldName === 'EOH') out += 'header\t' + line(new Header(block).toObject()) + '\n';
        else out += 'ok\t' + line(new QSO(block).toObject()) + '\n';
    } catch (e) {
        out += 'refused\t' + e.message + '\n';
    }
}
process.stdout.write(out);
