// The page's audio: pulls the program's sound frames into the speakers.
//
// The browser lets a page sound only after a gesture, so the audio starts at the pupil's
// first key (unlock). A ScriptProcessorNode pulls the frames on the page's own thread while
// the program waits for a key: a key's tone starts at the next pull, a few milliseconds
// later. (An AudioWorklet fed from this thread started a tone no sooner when measured, and
// needs frames queued ahead that a busy page lets run dry.) After a second of silence the
// audio is suspended, so that a page at rest wakes nothing; the program wakes it again with
// its next note.
(function () {
  "use strict";

  const Quarvento = (window.Quarvento = window.Quarvento || {});

  // The rate the program renders at, the same as on the desktop.
  const kSampleRate = 44100;
  // Frames a pull takes: the shortest a ScriptProcessorNode allows, 5.8 ms at 44100 Hz.
  const kBufferFrames = 256;
  const kQuietBeforeSuspendingMs = 1000;

  let program = null; // { render(channel, sampleRate) -> still sounding, stopped(startingAgain) }
  let context = null;
  let unlocked = false;
  let suspending = false; // a suspend() has not settled yet
  let resting = false; // suspended by the silence, not by the browser
  let wanted = false; // notes came: the audio must run
  let quietSince = null; // when the program last had nothing queued, while running
  let recording = null; // the pulls, kept while a test asks

  function audioContextClass() {
    return window.AudioContext || window.webkitAudioContext || null;
  }

  function createContext() {
    const AudioContextClass = audioContextClass();
    if (!AudioContextClass) return null;
    try {
      return new AudioContextClass({ sampleRate: kSampleRate, latencyHint: "interactive" });
    } catch (rateRefused) {
      try {
        return new AudioContextClass({ latencyHint: "interactive" });
      } catch (noAudio) {
        return null;
      }
    }
  }

  function pull(event) {
    const channel = event.outputBuffer.getChannelData(0);
    const sounding = program ? program.render(channel, context.sampleRate) : false;
    if (!program) channel.fill(0);
    if (recording) {
      recording.push({
        pulledAt: performance.now(),
        samples: Array.from(channel),
      });
    }
    if (sounding || wanted) {
      wanted = false;
      quietSince = sounding ? null : performance.now();
    } else if (quietSince === null) {
      quietSince = performance.now();
    } else if (performance.now() - quietSince >= kQuietBeforeSuspendingMs) {
      suspend();
    }
  }

  function suspend() {
    if (suspending || context.state !== "running") return;
    suspending = true;
    quietSince = null;
    context.suspend().then(
      () => {
        suspending = false;
        resting = true;
        if (program) program.stopped(wanted);
        if (wanted) resume();
      },
      () => {
        suspending = false;
      },
    );
  }

  function resume() {
    if (context.state === "closed") return;
    resting = false;
    context.resume().catch(() => {});
  }

  function start() {
    context = createContext();
    if (!context) return;
    if (typeof context.createScriptProcessor !== "function") {
      context.close().catch(() => {});
      context = null;
      return;
    }
    const node = context.createScriptProcessor(kBufferFrames, 0, 1);
    node.onaudioprocess = pull;
    node.connect(context.destination);
    context.onstatechange = () => {
      if (context.state !== "running" && !suspending && !resting && program) program.stopped(false);
    };
    wanted = true; // runs for a second at least, so the first tones find it ready
    resume();
  }

  Quarvento.sound = {
    // The page calls this on every key; the first one starts the audio, in the gesture.
    unlock() {
      if (unlocked) return;
      unlocked = true;
      start();
    },
    // The program, once loaded, hands over how to pull its frames (null: it has ended).
    attach(pulling) {
      program = pulling;
    },
    // The program has queued notes. Gives whether audio will pull them; when not, the
    // program keeps their time itself.
    wake() {
      if (!context || context.state === "closed") return false;
      wanted = true;
      if (!suspending && context.state !== "running") resume();
      return true;
    },
    // For the tests (beside `program`, which the program sets: play(music, voice) and
    // queuedSeconds(voice)): every pull from now on is kept, with its time, until
    // stopRecording().
    startRecording() {
      recording = [];
    },
    stopRecording() {
      const pulls = recording || [];
      recording = null;
      return pulls;
    },
    // For the tests and the curious: what the audio is doing.
    get state() {
      if (!context) return unlocked ? "unavailable" : "locked";
      return suspending ? "suspending" : context.state;
    },
    get sampleRate() {
      return context ? context.sampleRate : kSampleRate;
    },
    get outputLatency() {
      return context ? context.outputLatency || context.baseLatency || 0 : 0;
    },
    outputTimestamp() {
      return context ? context.getOutputTimestamp() : null;
    },
  };
})();
