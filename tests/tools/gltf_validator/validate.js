// Runs the Khronos glTF validator on one .glb or .gltf file and prints its report as JSON.
// Exit status 0 when the report was made (read it for errors), 1 when the file could not be
// read or validated at all.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = process.argv[2];
if (!file) {
  console.error('usage: node validate.js FILE.glb');
  process.exit(1);
}
let bytes;
try {
  bytes = new Uint8Array(fs.readFileSync(file));
} catch (e) {
  console.error(`${file}: ${e.message}`);
  process.exit(1);
}
validator
  .validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 100,
    // Everything a .glb holds is inside it; an outside reference is itself a fault.
    externalResourceFunction: (uri) => Promise.reject(new Error(`external resource ${uri}`)),
  })
  .then((report) => process.stdout.write(JSON.stringify(report, null, 1) + '\n'))
  .catch((e) => {
    console.error(`${file}: ${e}`);
    process.exit(1);
  });
