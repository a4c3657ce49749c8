// The programs the page is compared with: the desktop build's headless
// runner (build/vorlex-run, or VORLEX_RUN) and the same runner compiled to
// WebAssembly for Node.js (in its plain build and in the one made for
// WebAssembly's vectors), each run in a fresh folder of its own on a given
// parameter file.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildDir, repoRoot } from './harness.mjs';

export const desktopRun = process.env.VORLEX_RUN || join(repoRoot, 'build', 'vorlex-run');
export const wasmRun = join(buildDir, 'vorlex-run.js');
export const wasmSimdRun = join(buildDir, 'vorlex-run-simd.js');

// A parameter file as a user may write it: one number per line, in the
// order shape, N, refresh delay, maximum replications, seed.
export function paramFile({ shape, n, delay, max, seed }) {
  return [shape, n, delay, max, seed].join('\r\n') + '\r\n';
}

// Runs `command` (an argument list) in a new folder holding `par` as
// vorlex.par; returns the results file it leaves and what it printed.
function runIn(command, par, args) {
  if (!existsSync(command[command.length - 1]))
    throw new Error(`${command[command.length - 1]} is not built`);
  const dir = mkdtempSync(join(tmpdir(), 'vorlex-'));
  try {
    writeFileSync(join(dir, 'vorlex.par'), par);
    const stdout = execFileSync(command[0], [...command.slice(1), ...args], { cwd: dir, stdio: 'pipe' });
    return { sav: readFileSync(join(dir, 'vorlex.sav')), stdout: stdout.toString('latin1') };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export function runDesktop(par, args = []) {
  return runIn([desktopRun], par, args).sav;
}

export function runWasm(par, args = [], runner = wasmRun) {
  return runIn([process.execPath, runner], par, args).sav;
}

// What the runners print, for options that print the run's numbers.
export function desktopOutput(par, args) {
  return runIn([desktopRun], par, args).stdout;
}

export function wasmOutput(par, args) {
  return runIn([process.execPath, wasmRun], par, args).stdout;
}
