// The mutation run's report of Stryker's faults, in the form the rest of the
// run uses: each fault no test caught as FILE:LINE:COLUMN with the line
// before and after, and each outcome as a line of JSON in the run's report
// (ORVALIS_MUTANTS_REPORT_FILE), with the lines read from the work tree
// (ORVALIS_MUTANTS_SOURCE), since the copy's scripts hold the faults.
import { appendFileSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { PluginKind, declareClassPlugin } from '@stryker-mutator/api/plugin';

const outcomes = {
  Killed: 'caught',
  Timeout: 'caught',
  RuntimeError: 'caught',
  Survived: 'survived',
  NoCoverage: 'survived',
  CompileError: 'did not build',
};

class OrvalisReporter {
  onMutantTested(result) {
    const outcome = outcomes[result.status];
    if (outcome === undefined) return;
    const file = path.join('web', path.relative(process.cwd(), result.fileName));
    const source = readFileSync(path.join(process.env.ORVALIS_MUTANTS_SOURCE, file), 'utf8').split('\n');
    const { start, end } = result.location;
    // Stryker counts lines and columns from 1 here, the end's column just past the fault.
    const first = source[start.line - 1];
    const last = source[end.line - 1];
    const before = start.line === end.line ? first : `${first.trim()} ... ${last.trim()}`;
    const after = first.slice(0, start.column - 1) + result.replacement + last.slice(end.column - 1);
    const entry = { file, line: start.line, col: start.column, old: before, new: after,
      what: result.mutatorName, result: outcome };
    if (process.env.ORVALIS_MUTANTS_REPORT_FILE) {
      appendFileSync(process.env.ORVALIS_MUTANTS_REPORT_FILE, JSON.stringify(entry) + '\n');
    }
    if (outcome === 'survived') {
      console.log(`${file}:${entry.line}:${entry.col}: survived: ${entry.what}\n` +
        `  - ${before.trim()}\n  + ${after.trim()}`);
    }
  }
}

export const strykerPlugins = [declareClassPlugin(PluginKind.Reporter, 'orvalis', OrvalisReporter)];
