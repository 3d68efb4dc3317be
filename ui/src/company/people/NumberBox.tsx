import { useState } from 'react';
import { boxValue } from './peopleModel';

export interface NumberBoxProps {
  id: string;
  value: number | null;
  onChange: (value: number | null) => void;
  min: number;
  max: number;
  step?: number;
  // What one typed unit is in the record (60: hours typed, minutes kept).
  scale?: number;
  placeholder?: string;
}

const shown = (value: number | null, scale: number) => (value === null ? '' : String(value / scale));

// A number field that keeps what is being typed ("160." on the way to "160.25") and follows the
// record when it changes from outside, as when another person's conditions are copied in.
export function NumberBox({ id, value, onChange, min, max, step = 1, scale = 1, placeholder }: NumberBoxProps) {
  const [text, setText] = useState(() => shown(value, scale));
  if (boxValue(text, scale) !== value) setText(shown(value, scale));
  return (
    <input
      id={id}
      type="number"
      min={min}
      max={max}
      step={step}
      placeholder={placeholder}
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        onChange(boxValue(event.target.value, scale));
      }}
    />
  );
}
