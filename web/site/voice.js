// The DSA mode's voice (web_speaker.cpp): the text read aloud by the browser's speech
// synthesis in Italian, after anything still being said. Where the browser has no Italian
// voice, or no speech synthesis, or the voice fails, the words are shown on the page
// instead (reading.js), never lost in silence.
"use strict";
window.Quarvento = window.Quarvento || {};

(() => {
  const LANGUAGE = "it-IT";
  const synthesis = window.speechSynthesis;
  const canSpeak = !!synthesis && typeof window.SpeechSynthesisUtterance === "function";
  let voices = [];

  // Browsers list their voices late (Chromium after a "voiceschanged"): asked at once, so
  // that the list is there long before the first phrase.
  function learnVoices() {
    try {
      voices = synthesis.getVoices() || [];
    } catch {
      voices = [];
    }
  }
  if (canSpeak) {
    learnVoices();
    if (typeof synthesis.addEventListener === "function") synthesis.addEventListener("voiceschanged", learnVoices);
  }

  // it-IT first, then any Italian (it-CH), the computer's own before a network one.
  function italianVoice() {
    const italian = voices.filter((voice) => /^it([-_]|$)/iu.test(voice.lang || ""));
    const rank = (voice) => (/^it[-_]IT$/iu.test(voice.lang) ? 0 : 2) + (voice.localService === false ? 1 : 0);
    return italian.sort((a, b) => rank(a) - rank(b))[0] || null;
  }

  function showInstead(text) {
    if (Quarvento.reading) Quarvento.reading.showSaid(text);
  }

  Quarvento.voice = {
    // Whether the page reads aloud or shows the words, for the page and the tests.
    get speaks() {
      if (canSpeak && !voices.length) learnVoices();
      return canSpeak && italianVoice() !== null;
    },

    say(text) {
      if (!this.speaks) return showInstead(text);
      const utterance = new SpeechSynthesisUtterance(text);
      utterance.lang = LANGUAGE;
      utterance.voice = italianVoice();
      // A phrase that reaches the pupil now: a little slower than the voice's own pace.
      utterance.rate = 0.9;
      utterance.addEventListener("error", (event) => {
        if (event.error !== "interrupted" && event.error !== "canceled") showInstead(text);
      });
      if (Quarvento.reading) Quarvento.reading.showSaid("");
      synthesis.speak(utterance);
    },
  };
})();
