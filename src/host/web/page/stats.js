// Figures the benchmarks and the tests read: when the programs were ready, when the first
// frame was handed over and drawn, and how many frames have been drawn.
export const pageStats = { readyMs: 0, firstPresentMs: 0, firstFrameMs: 0, framesDrawn: 0 };
window.pageStats = pageStats;
