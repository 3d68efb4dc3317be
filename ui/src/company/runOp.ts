// One company operation as the screen runs it for a panel or dialog: the screen sends it with the
// held revision, shows the new snapshot, and rejects with the failure (already shown as its own
// error) so the caller can keep its form open.
export type RunOp = (op: string, payload: unknown) => Promise<void>;
