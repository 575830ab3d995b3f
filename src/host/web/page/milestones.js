// The page's milestones as User Timing marks, which the benchmarks and tests read and the
// browser's performance tools show: each is marked once, the first time it is reached.
export const Milestone = Object.freeze({
  ready: 'programs ready',
  framePresented: 'first frame handed over',
  frameDrawn: 'first frame drawn',
});

const reached = new Set();

export function reach(milestone) {
  if (reached.has(milestone)) return;
  reached.add(milestone);
  performance.mark(milestone);
}
