// Stryker's part of a mutation run (scripts/mutants.sh), which runs it in a
// scratch copy of the project, from the copy's web/ folder, and names the
// lines to mutate on its command line and the stage command in
// ORVALIS_MUTANTS_STAGE. The faults are
// made in place, in the copy: the web build reads the scripts from here.
export default {
  testRunner: 'command',
  commandRunner: { command: process.env.ORVALIS_MUTANTS_STAGE ?? 'false' },
  // The stage builds the site and runs the browser tests; it knows no test
  // by name, so there is no coverage to narrow by, and one stage at a time
  // shares the copy's build.
  coverageAnalysis: 'off',
  concurrency: 1,
  inPlace: true,
  allowEmpty: true,
  // The scripts carry no type checks to turn off, and the page's template is no script.
  disableTypeChecks: false,
  // A stage takes a minute or two; one that takes more than half as long
  // again as the run without faults is taken as hung by its fault.
  timeoutFactor: 1.5,
  timeoutMS: 30000,
  plugins: ['@stryker-mutator/*', './stryker-report.mjs'],
  reporters: ['orvalis'],
  logLevel: 'info',
};
