import { useState } from 'react';
import { saveFileDialog, type SaveDialogOptions } from '../../api/dialogs';
import { errorMessage } from '../../lib/errorMessage';

// The save step of the print and jinjer dialogs: the save dialog asks where, the write puts the
// file there, and the dialog says it is saved or shows why not. A cancelled save dialog writes
// nothing and says nothing.
export function useSaveAs(savedText: string) {
  const [saving, setSaving] = useState(false);
  // The dialog's one error line, which its other steps (the preview, the template) also use.
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');

  const saveAs = async (where: SaveDialogOptions, write: (path: string) => Promise<unknown>) => {
    setError('');
    setNotice('');
    setSaving(true);
    try {
      const path = await saveFileDialog(where);
      if (path === null) return;
      await write(path);
      setNotice(savedText);
    } catch (failure) {
      setError(errorMessage(failure));
    } finally {
      setSaving(false);
    }
  };

  return { saving, error, setError, notice, saveAs };
}
