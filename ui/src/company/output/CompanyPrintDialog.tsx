import { useEffect, useId, useRef, useState } from 'react';
import { companyExport, companyPrint } from '../../api/commands';
import type { Id, Snapshot } from '../../api/types';
import { Button } from '../../components/Button';
import { Modal } from '../../components/Modal';
import { errorMessage } from '../../lib/errorMessage';
import { texts } from '../../lib/texts';
import styles from './Output.module.css';
import { hasConstraintIssue, pdfName, printKinds, type PrintKind } from './outputRules';
import { printCompanyPages } from './printPages';
import { useSaveAs } from './useSaveAs';

const t = texts.companyPrint;

export interface CompanyPrintDialogProps {
  snapshot: Snapshot;
  year: number;
  month: number;
  // The stores selected on the company screen, in their order.
  storeIds: readonly Id[];
  onClose: () => void;
}

// The month's pages for the stores or for one person: previewed, printed on paper or saved as
// one PDF.
export function CompanyPrintDialog({ snapshot, year, month, storeIds, onClose }: CompanyPrintDialogProps) {
  const kindId = useId();
  const personId = useId();
  const [kind, setKind] = useState<PrintKind>('store');
  const [person, setPerson] = useState<Id>(() => snapshot.people[0]?.staff.id ?? 0);
  const [pages, setPages] = useState<string[]>([]);
  const [loading, setLoading] = useState(false);
  const { saving, error, setError, notice, saveAs } = useSaveAs(t.saved);
  // Only the newest request's pages are shown.
  const requests = useRef(0);
  const stores = storeIds.join(',');

  useEffect(() => {
    const request = ++requests.current;
    const ids = stores === '' ? [] : stores.split(',').map(Number);
    setPages([]);
    setError('');
    setLoading(true);
    companyPrint(year, month, kind, ids, kind === 'person' ? person : null).then(
      (answer) => {
        if (request !== requests.current) return;
        setPages(answer);
        setLoading(false);
      },
      (failure: unknown) => {
        if (request !== requests.current) return;
        setError(errorMessage(failure));
        setLoading(false);
      },
    );
  }, [year, month, kind, person, stores, setError]);

  const busy = loading || saving;
  const usable = !busy && pages.length > 0;

  const savePdf = () =>
    saveAs({ defaultPath: pdfName(year, month, kind), filters: [{ name: t.pdfFilter, extensions: ['pdf'] }] }, (path) =>
      companyExport(year, month, kind, [...storeIds], kind === 'person' ? person : null, path),
    );

  return (
    <Modal
      title={t.title}
      label={t.label}
      onClose={onClose}
      busy={busy}
      width={980}
      maxHeight="92vh"
      footer={
        <>
          <Button disabled={busy} onClick={onClose}>
            {t.close}
          </Button>
          <Button disabled={!usable} onClick={() => void savePdf()}>
            {t.savePdf}
          </Button>
          <Button look="primary" disabled={!usable} onClick={() => printCompanyPages(pages)}>
            {t.print}
          </Button>
        </>
      }
    >
      <div className={styles.content}>
        <div className={styles.controls}>
          <label htmlFor={kindId}>{t.kind}</label>
          <select id={kindId} value={kind} onChange={(event) => setKind(event.target.value as PrintKind)}>
            {printKinds.map((k) => (
              <option key={k} value={k}>
                {t.kinds[k]}
              </option>
            ))}
          </select>
          {kind === 'person' && (
            <>
              <label htmlFor={personId}>{t.person}</label>
              <select id={personId} value={person} onChange={(event) => setPerson(Number(event.target.value))}>
                {snapshot.people.map((p) => (
                  <option key={p.staff.id} value={p.staff.id}>
                    {p.staff.name}
                  </option>
                ))}
              </select>
            </>
          )}
          <span className={styles.spacer} />
          <span className={styles.count}>{t.pageCount(pages.length)}</span>
        </div>
        {/* The hint tells how the store tables are cut into pages: a person's own sheet is none of them. */}
        {kind !== 'person' && <p className={styles.hint}>{t.hint}</p>}
        {hasConstraintIssue(snapshot) && <p className={styles.warning}>{t.constraints}</p>}
        {error !== '' && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
        {notice !== '' && (
          <p className={styles.notice} role="status">
            {notice}
          </p>
        )}
        <div className={styles.preview}>
          {busy && pages.length === 0 ? (
            <p className={styles.waiting}>{t.loading}</p>
          ) : (
            pages.map((page, i) => (
              // The pages are the core's own SVG, their texts escaped there.
              <div key={i} className={styles.page} dangerouslySetInnerHTML={{ __html: page }} />
            ))
          )}
        </div>
      </div>
    </Modal>
  );
}
