// The faults the browser tests plant in a page's WebGL, before its scripts
// run: a lost context at chosen moments, a context refused, a WebGL call
// that throws inside the program. `plant` runs in the page, handed to
// Playwright's init scripts or, for the engines whose drivers have none,
// written into the page by the test's server (serve's `headScript`).

// Run in the page before its scripts: the faults a test plants in WebGL.
// Every GL object made on a lost context is counted; `plan.atCreation` loses
// the page's first context as it is made, `plan.beforeMain` the viewer's as
// the program's instance is made (once), `plan.arm` makes a WebGL call throw
// once; `refuse`, set then or later, makes getContext give no WebGL context.
export function plant(plan) {
  const fault = window.orvalisFault = { deadObjects: 0, contexts: 0, refuse: Boolean(plan.refuse), extension: null };
  const proto = WebGLRenderingContext.prototype;
  for (const name of ['createBuffer', 'createFramebuffer', 'createProgram', 'createRenderbuffer', 'createShader',
    'createTexture']) {
    const make = proto[name];
    proto[name] = function(...args) {
      if (this.isContextLost())
        fault.deadObjects += 1;
      return make.apply(this, args);
    };
  }
  // The next call of `name` throws an error with `what.message`, or, with
  // `what.key`, first hands the viewer that key, as if pressed then.
  fault.arm = (name, what) => {
    const call = proto[name];
    proto[name] = function(...args) {
      proto[name] = call;
      if (!what.key)
        throw new Error(what.message);
      document.getElementById('viewer').dispatchEvent(new KeyboardEvent('keydown', { key: what.key }));
      return call.apply(this, args);
    };
  };
  const viewerContext = () => document.getElementById('viewer').getContext('webgl');
  fault.lose = (context = viewerContext()) => {
    fault.extension = context.getExtension('WEBGL_lose_context');
    fault.extension.loseContext();
  };
  fault.restore = () => fault.extension.restoreContext();
  const getContext = HTMLCanvasElement.prototype.getContext;
  const seen = new WeakSet();
  HTMLCanvasElement.prototype.getContext = function(type, ...rest) {
    if (type === 'webgl' && fault.refuse)
      return null;
    const context = getContext.call(this, type, ...rest);
    if (type === 'webgl' && context && !seen.has(context)) {
      seen.add(context);
      fault.contexts += 1;
      if (plan.atCreation && fault.contexts === 1)
        fault.lose(context);
    }
    return context;
  };
  if (plan.beforeMain) {
    const instantiate = WebAssembly.instantiate;
    let once = true;
    WebAssembly.instantiate = async function(...args) {
      const made = await instantiate.apply(this, args);
      if (once)
        fault.lose(viewerContext());
      once = false;
      return made;
    };
  }
  // Once for the tab: not again in the page loaded afresh.
  if (plan.arm && !sessionStorage.getItem('orvalisArmed')) {
    sessionStorage.setItem('orvalisArmed', 'yes');
    fault.arm(...plan.arm);
  }
}
