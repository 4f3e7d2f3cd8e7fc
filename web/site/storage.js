// The pupils' files (for now kept by the program in memory).
window.Quarvento = window.Quarvento || {};
Quarvento.storage = {};
