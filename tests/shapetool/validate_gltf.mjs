// Runs the Khronos glTF validator over each file named and prints one line
// per file: its name and the numbers of errors, warnings, infos and hints,
// then every error and warning. Exit status 1 when any file has an error
// or a warning, 2 when the validator cannot be loaded.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(path.join(process.cwd(), 'package.json'));
let validator;
try {
  validator = require(process.env.GLTF_VALIDATOR || 'gltf-validator');
} catch (e) {
  console.error(`cannot load gltf-validator: ${e.message}`);
  process.exit(2);
}

let bad = false;
for (const file of process.argv.slice(2)) {
  const data = new Uint8Array(await readFile(file));
  const report = await validator.validateBytes(data, {
    uri: path.basename(file),
    externalResourceFunction: (uri) => readFile(path.join(path.dirname(file), decodeURIComponent(uri))),
  });
  const i = report.issues;
  console.log(`${file}: ${i.numErrors} errors, ${i.numWarnings} warnings, ${i.numInfos} infos, ${i.numHints} hints`);
  for (const m of i.messages) {
    if (m.severity <= 1) console.log(`  ${m.severity === 0 ? 'error' : 'warning'} ${m.code} at ${m.pointer}: ${m.message}`);
  }
  if (i.numErrors > 0 || i.numWarnings > 0) bad = true;
}
process.exit(bad ? 1 : 0);
