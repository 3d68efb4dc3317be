import { useState } from 'react';
import { useFileDialog, type FileDialogRequest } from '../api/dialogs';
import { Button } from './Button';
import { Modal } from './Modal';
import styles from './FileDialogHost.module.css';

function extensionsOf(request: FileDialogRequest): string[] {
  return request.filters.flatMap((f) => f.extensions.map((e) => e.toLowerCase()));
}

// Checks a typed path; an error sentence, or null when it can be used.
export function checkTypedPath(request: FileDialogRequest, path: string): string | null {
  if (path === '') return '場所とファイルの名前を入れてください。';
  if (!path.startsWith('/')) return '「/」からはじまる、フォルダまで入った場所を入れてください（例 /home/user/ファイル名）。';
  if (path.endsWith('/')) return 'ファイルの名前まで入れてください。';
  const extensions = extensionsOf(request);
  const dot = path.lastIndexOf('.');
  const extension = dot > path.lastIndexOf('/') ? path.slice(dot + 1).toLowerCase() : '';
  if (extensions.length > 0 && !extensions.includes(extension)) {
    return `ファイルの名前は「.${extensions[0]}」で終わるようにしてください。`;
  }
  return null;
}

function FileDialog({ request }: { request: FileDialogRequest }) {
  const finish = useFileDialog((s) => s.finish);
  const [path, setPath] = useState(request.defaultPath);
  const [error, setError] = useState<string | null>(null);
  const save = request.kind === 'save';

  const apply = () => {
    const typed = path.trim();
    const problem = checkTypedPath(request, typed);
    if (problem) {
      setError(problem);
      return;
    }
    finish(typed);
  };

  return (
    <Modal
      title={save ? '保存する場所を決める' : 'ファイルを選ぶ'}
      onClose={() => finish(null)}
      width={560}
      footer={
        <>
          <Button onClick={() => finish(null)}>やめる</Button>
          <Button look="primary" onClick={apply}>
            {save ? '保存する' : '開く'}
          </Button>
        </>
      }
    >
      <form
        className={styles.form}
        onSubmit={(event) => {
          event.preventDefault();
          apply();
        }}
      >
        <label className={styles.label}>
          {save ? '保存する場所とファイルの名前' : '開くファイルの場所'}
          <input
            className={styles.input}
            value={path}
            autoFocus
            spellCheck={false}
            onChange={(event) => {
              setPath(event.target.value);
              setError(null);
            }}
          />
        </label>
        {request.filters.length > 0 && (
          <p className={styles.hint}>
            {request.filters.map((f) => `${f.name}（${f.extensions.map((e) => `.${e}`).join('・')}）`).join('、')}
          </p>
        )}
        {error && (
          <p className={styles.error} role="alert">
            {error}
          </p>
        )}
      </form>
    </Modal>
  );
}

// Draws the browser face's file dialog while one is asked for.
export function FileDialogHost() {
  const request = useFileDialog((s) => s.request);
  return request ? <FileDialog key={request.id} request={request} /> : null;
}
