import { dayEnd, quarterHourOptions, quarterLabel } from './timeEdits';

export interface QuarterHourSelectProps {
  value: number;
  onChange: (minutes: number) => void;
  // The accessible name: the select has no visible label of its own.
  label: string;
  min?: number;
  max?: number;
  className?: string;
}

export function QuarterHourSelect({ value, onChange, label, min = 0, max = dayEnd, className }: QuarterHourSelectProps) {
  return (
    <select className={className} aria-label={label} value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {quarterHourOptions(value, min, max).map((m) => (
        <option key={m} value={m}>
          {quarterLabel(m)}
        </option>
      ))}
    </select>
  );
}
