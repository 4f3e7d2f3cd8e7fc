// What the recorded pulls of the page's audio hold: one stream of samples, the sounds that
// sound, and the pitch of each, read as a listener's ear would (where it starts and stops,
// how often the wave rises through zero).

// The pulls one after another as the speakers play them. (Chromium gives a burst of pulls
// one playback time, so the notes' places in the stream tell whether frames went missing.)
export function joinPulls(pulls) {
  const total = pulls.reduce((count, pull) => count + pull.samples.length, 0);
  const samples = new Float32Array(total);
  let offset = 0;
  for (const pull of pulls) {
    samples.set(pull.samples, offset);
    offset += pull.samples.length;
  }
  return samples;
}

// When the frame leaves the page for the speakers, as performance.now(): a pulled buffer
// plays once the one before it has played, so its frames follow a buffer after the pull.
export function leavesPageAt(pulls, frame, sampleRate) {
  let offset = 0;
  for (const pull of pulls) {
    const length = pull.samples.length;
    if (frame < offset + length) return pull.pulledAt + ((length + frame - offset) * 1000) / sampleRate;
    offset += length;
  }
  return Infinity;
}

const kAudible = 1e-5;

// The stretches [begin, end) that sound, split where at least `gapFrames` frames are silent.
export function soundings(samples, gapFrames = 40) {
  const sounds = [];
  let begin = -1;
  let lastLoud = -1;
  for (let i = 0; i < samples.length; ++i) {
    if (Math.abs(samples[i]) <= kAudible) continue;
    if (begin < 0) begin = i;
    else if (i - lastLoud > gapFrames) {
      sounds.push({ begin, end: lastLoud + 1 });
      begin = i;
    }
    lastLoud = i;
  }
  if (begin >= 0) sounds.push({ begin, end: lastLoud + 1 });
  return sounds;
}

// Hertz from the rising zero crossings inside the part, each placed between its two samples.
export function frequencyOf(samples, part, sampleRate) {
  const crossings = [];
  for (let i = part.begin + 1; i < part.end; ++i) {
    const before = samples[i - 1];
    const after = samples[i];
    if (before < 0 && after >= 0) crossings.push(i - 1 + before / (before - after));
  }
  if (crossings.length < 3) return NaN;
  return ((crossings.length - 1) * sampleRate) / (crossings[crossings.length - 1] - crossings[0]);
}

// The notes as the program's sequencer lays them out: each note's frames from the running
// sum of milliseconds, rounded once, so that no rounding drifts.
export function expectedLayout(notes, sampleRate) {
  const layout = [];
  let sumMs = 0;
  let start = 0;
  for (const note of notes) {
    sumMs += note.soundMs + note.silenceMs;
    const end = Math.round((sumMs * sampleRate) / 1000);
    layout.push({ ...note, startFrame: start, soundFrames: Math.round((note.soundMs * sampleRate) / 1000) });
    start = end;
  }
  return { notes: layout, totalFrames: start };
}
