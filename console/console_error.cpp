/*
 * Maps each error number to a fixed sentence for the user, keeping no state; file name and detail
 * travel separately in ConsoleError.
 */
#include "console/console_error.h"

namespace quarvento {

std::string errorExplanation(int errorNumber) {
  switch (errorNumber) {
    case error::kIllegalFunctionCall: return "Operazione non valida.";
    case error::kOverflow: return "Un numero è fuori dai limiti ammessi.";
    case error::kTypeMismatch: return "Al posto di un numero il file contiene altro.";
    case error::kFileNotFound: return "Il file non esiste.";
    case error::kFileAlreadyOpen: return "Un file è già aperto.";
    case error::kDeviceIoError: return "Errore di lettura o di scrittura.";
    case error::kDiskFull: return "Il disco è pieno: il file non è stato scritto.";
    case error::kInputPastEnd: return "Il file finisce prima del previsto.";
    case error::kBadFileName: return "Il nome del file non è valido.";
    case error::kPermissionDenied: return "Permesso negato: il file non si può leggere o scrivere.";
    case error::kPathFileAccessError: return "Il percorso del file non è accessibile.";
    case error::kPathNotFound: return "La cartella non esiste.";
    // Numbers without a case of their own end here, so the caller gets a sentence for any value. A
    // constant added to the error namespace needs its own case above to be told apart.
    default: return "Errore imprevisto.";
  }
}

}  // namespace quarvento
