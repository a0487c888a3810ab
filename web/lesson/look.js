// The drawing order's own look, added to the page's as the lesson loads:
// the marks over the view and the choosers of the scene and the method,
// which only the lesson shows.
export const look = `
/* Over the view in the drawing order: the step's face outlined (dashed
   where it was culled), the picked pixel, and the pixels that differ from
   the exact result and where order errors are; none of them in a saved
   picture. */
#marks, #differs { position: absolute; inset: 0; width: 100%; height: 100%; pointer-events: none; }
/* The frame over the page: its canvas, composited by the browser over the
   backdrop under it, both over the viewer. */
#over-backdrop, #over { position: absolute; inset: 0; width: 100%; height: 100%; pointer-events: none; }
/* Only where the panel stands beside the viewer with room under its
   history: elsewhere a line more would take the view's room or the
   history's first lines. */
#over-line { display: none; }
@media (min-aspect-ratio: 6 / 5) and (min-height: 521px) {
  #over-line { display: flex; }
}
#over-line, #over-choices { flex-wrap: wrap; gap: 0.25rem 0.5rem; align-items: center; }
#over-choices { display: flex; }
#over-line { margin: 0.5rem 0 0; width: 0; min-width: 100%; }
#over-choices[hidden] { display: none; }
#over-line select, #over-line button { font: inherit; min-height: 2.75rem; max-width: 100%; }
#differs { image-rendering: pixelated; }
.outline { fill: none; vector-effect: non-scaling-stroke; stroke-linejoin: round; }
#outline-under { stroke: #000; stroke-width: 4; }
#outline { stroke: #fff; stroke-width: 2; }
.outline.culled { stroke-dasharray: 8 6; }
#cursor rect { fill: none; vector-effect: non-scaling-stroke; }
#cursor-under { stroke: #000; stroke-width: 4; }
#cursor-box { stroke: #ffd60a; stroke-width: 2; }
/* As wide as the commands, without widening the column they are in. */
#how-line { margin: 0.5rem 0 0; width: 0; min-width: 100%; display: flex; flex-wrap: wrap; gap: 0.25rem 0.5rem;
            align-items: center; }
#how-line select { font: inherit; min-height: 2.75rem; max-width: 100%; }
@media (max-height: 520px), (max-width: 400px) {
  #how-line select { min-height: 2.25rem; font-size: 0.9rem; }
  /* The choosers' own names say what they choose: their labels are for the
     ear alone here, for a larger view. */
  #how-line label { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);
                    white-space: nowrap; }
  /* One line: each chooser shows as much of its choice as fits. */
  #how-line { flex-wrap: nowrap; }
  #how-line select { flex: 1 1 0; min-width: 0; }
}
@media (min-aspect-ratio: 6 / 5) and (max-height: 520px) {
  #how-line, #how-line select { font-size: 0.875rem; }
  #how-line { margin-top: 0.35rem; }
}
/* A phone on its side with room beside the viewer, and an upright one with
   room for the labels: the choosers' labels and whole names, each label
   beside its chooser, the flip beside the method's, in two rows. */
@media (min-aspect-ratio: 6 / 5) and (max-height: 520px) and (min-width: 800px),
       (max-width: 600px) and (min-width: 401px) and (min-height: 521px) {
  #how-line label { position: static; width: auto; height: auto; overflow: visible; clip-path: none; }
  #how-line { display: grid; grid-template-columns: auto minmax(0, max-content) auto; justify-content: start; }
  #how-line #scene { grid-column: 2 / 4; justify-self: start; }
}
`;
