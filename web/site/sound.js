// Sound through the Web Audio API (for now silent).
window.Quarvento = window.Quarvento || {};
Quarvento.sound = { unlock() {} };
