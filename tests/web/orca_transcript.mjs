// The transcript of an Orca walk (orca.mjs), in Italian, for teachers: at each moment of the
// pupil's way what happens on the screen and what Orca says, as the speech log has it.
import { writeFileSync } from 'node:fs';

const kIntroduction = `# Che cosa sente un alunno cieco con quarventos.html e Orca

Trascrizione generata da un giro di prova (\`tests/web/orca.mjs\`): la pagina per la sintesi
vocale in Chromium, con Orca, il lettore di schermo del desktop, con le impostazioni di
fabbrica. Orca parla la lingua del sistema, qui l'inglese: i nomi dei tasti ("space",
"o grave"), dei ruoli ("push button", "entry") e i suoi avvisi ("Focus mode") sono suoi; il
resto è il testo dello schermo di Quarvento. I tasti sono premuti come su una tastiera
italiana. A sinistra ciò che fa l'alunno e ciò che compare, a destra ogni frase che Orca
pronuncia, nell'ordine; "(interrotta)" segna una frase che il tasto seguente ha troncato.
La ripete, aggiornata, \`node tests/web/orca.mjs build-web/site build-web/artifacts --transcript tests/web/TRASCRIZIONE_ORCA.md\`.
`;

function cell(text) {
  return text.replace(/\|/gu, '\\|').replace(/\s+/gu, ' ').trim();
}

export function writeTranscript(walk, file) {
  const { moments, utterancesHeard: heard } = walk;
  const rows = moments.map((moment, index) => {
    const said = heard.slice(moment.from, moments[index + 1]?.from ?? heard.length)
      .map((utterance) => `«${cell(utterance.text)}»${utterance.finished ? '' : ' (interrotta)'}`);
    return `| ${cell(moment.screen)} | ${said.length ? said.join(', ') : '(niente)'} |`;
  });
  writeFileSync(file, `${kIntroduction}\n| l'alunno, lo schermo | Orca dice |\n|---|---|\n${rows.join('\n')}\n`);
}
