// The page's two builds, the plain one and the one made for WebAssembly's
// 128-bit vectors: the engine's equivalence tests of each under Node.js (its
// batch against the literal one, bit for bit), the vector build's runner
// against the desktop runner and the plain one, and the page loading the
// vector build where the browser has the vectors and the plain one when
// asked for it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { buildDir, openProgram, splitReports, startBrowser, timeless } from './harness.mjs';
import { paramFile, runDesktop, runWasm, wasmSimdRun } from './desktop.mjs';

function engineTests(name) {
  const run = spawnSync(process.execPath, [join(buildDir, name)], { encoding: 'utf8' });
  return { status: run.status, output: run.stdout + run.stderr };
}

test('the plain build\'s batch is the literal one\'s under Node.js', () => {
  const { status, output } = engineTests('engine-tests.js');
  assert.equal(status, 0, output);
  assert.match(output, /OK \] Kernels\/BatchEquivalence\.RandomRuns\/Portable/);
  // The vector variant is not in this build.
  assert.match(output, /SKIPPED \] Kernels\/BatchEquivalence\.RandomRuns\/WasmSimd/);
});

test('the vector build\'s batch, its own variant and the plain one, is the literal one\'s', () => {
  const { status, output } = engineTests('engine-tests-simd.js');
  assert.equal(status, 0, output);
  for (const variant of ['Portable', 'WasmSimd'])
    for (const suite of ['ChosenRuns', 'ValuesOnTheCellBoundaries', 'RandomRuns'])
      assert.match(output, new RegExp(`OK \\] Kernels/BatchEquivalence\\.${suite}/${variant}`));
});

test('the vector build\'s runner writes the desktop runner\'s reports, and the plain one\'s', () => {
  for (const shape of [1, 2, 3, 4])
    for (const [cells, n, delay, seed] of [[40, 2, 1000, 1], [20, 17, 10, 32767], [10, 100, 250, 4711]]) {
      const par = paramFile({ shape, n, delay, max: 20000, seed });
      const args = ['--runs', '2', '--cells', String(cells)];
      const bytes = runWasm(par, args, wasmSimdRun);
      const simd = timeless(bytes.toString('latin1'));
      const what = `shape ${shape}, ${cells} cells, N ${n}, refresh ${delay}, seed ${seed}`;
      assert.equal(splitReports(bytes).length, 2, what);
      assert.equal(simd, timeless(runWasm(par, args).toString('latin1')), what);
      // The normal shape takes the C library's log, sine and cosine, which
      // the desktop's library may round otherwise (see reports.test.mjs).
      if (shape !== 4) assert.equal(simd, timeless(runDesktop(par, args).toString('latin1')), what);
    }
});

let session;
before(async () => {
  session = await startBrowser();
});
after(async () => {
  await session?.close();
});

async function programScripts(page) {
  return page.evaluate(() =>
    [...document.scripts].map((s) => s.getAttribute('src')).filter((src) => /^vorlex/.test(src)));
}

test('the page runs the vector build in a browser that has the vectors, the plain one if asked', async () => {
  const context = await session.newContext();
  try {
    const page = await openProgram(context, session.url);
    assert.deepEqual(await programScripts(page), ['vorlex-simd.js']);
    await page.close();
    const plain = await openProgram(context, session.url + '?wasm=scalar');
    assert.deepEqual(await programScripts(plain), ['vorlex.js']);
  } finally {
    await context.close();
  }
});
