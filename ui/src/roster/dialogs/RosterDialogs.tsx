import { useMonthStore } from '../../state/monthStore';
import { useRosterStore } from '../../state/rosterStore';
import { CarryDialog } from './CarryDialog';
import { ConcernsDialog } from './ConcernsDialog';
import { MakeDialog } from './MakeDialog';
import { SavePrintDialog } from './SavePrintDialog';
import { ShiftBackupDialog } from './ShiftBackupDialog';
import { WishesDialog } from './WishesDialog';

// The dialogs the root holds open over the working shell: those of the roster tab, and the cost
// PIN, which the root shows itself.
export type DialogName = 'wishes' | 'make' | 'carry' | 'concerns' | 'backups' | 'save' | 'pin';

interface Props {
  dialogs: ReadonlySet<DialogName>;
  openDialog: (name: DialogName) => void;
  closeDialog: (name: DialogName) => void;
}

// The roster tab's dialogs, each shown while the root holds it open.
export function RosterDialogs({ dialogs, openDialog, closeDialog }: Props) {
  const year = useMonthStore((s) => s.year);
  const month = useMonthStore((s) => s.month);
  const seeConcerns = () => openDialog('concerns');

  const closeWishes = () => {
    closeDialog('wishes');
    const roster = useRosterStore.getState();
    // New wishes can raise or settle concerns of a roster already made; its failure shows nothing.
    if (roster.hasAnyShift()) roster.refreshConcerns(year, month).catch(() => undefined);
  };

  return (
    <>
      {dialogs.has('wishes') && <WishesDialog onClose={closeWishes} />}
      {dialogs.has('carry') && <CarryDialog onClose={() => closeDialog('carry')} onSeeConcerns={seeConcerns} />}
      {dialogs.has('make') && <MakeDialog onClose={() => closeDialog('make')} onSeeConcerns={seeConcerns} />}
      {dialogs.has('backups') && (
        <ShiftBackupDialog
          year={year}
          month={month}
          onDone={() => useRosterStore.getState().loadMonth(year, month)}
          onClose={() => closeDialog('backups')}
        />
      )}
      {dialogs.has('save') && <SavePrintDialog onClose={() => closeDialog('save')} onSeeConcerns={seeConcerns} />}
      {dialogs.has('concerns') && <ConcernsDialog onClose={() => closeDialog('concerns')} />}
    </>
  );
}
