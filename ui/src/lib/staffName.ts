// How long a staff member's name may be. The core holds the store's staff and the company's
// people to one bound, in characters of the name as stored, so both forms say the same and a
// person saved in one can always be saved in the other.

export const STAFF_NAME_MAX = 80;

// Characters as the core counts them: code points, so a character outside the basic plane
// counts once, not twice as `length` would.
export const nameLength = (name: string): number => [...name].length;

// Whether `name` may be saved for a person whose saved name is `stored` (null for a new one):
// within the bound, or the saved name left as it is (blanks at its ends aside), so that a name
// kept from before the bound still saves.
export function nameLengthOk(name: string, stored: string | null): boolean {
  if (nameLength(name) <= STAFF_NAME_MAX) return true;
  return stored !== null && name.trim() === stored.trim();
}
