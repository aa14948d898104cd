// Undo and redo of the settings (the config of PageState alone).
export function snapshotNow() {}
export function snapshotLater() {}
export function undo() {}
export function redo() {}
