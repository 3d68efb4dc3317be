// The records the core sends and takes, in the JSON form of the command surface: camelCase keys,
// times as minutes from midnight, dates as "YYYY-MM-DD", weekday sets as 7-bit masks (bit 0 =
// Sunday), identifiers as integers given by the database.

export type Minutes = number;
export type DateText = string;
export type Id = number;

export type Employment = 'full_time' | 'part_time' | 'part' | 'other';
export type StaffStatus = 'active' | 'leave' | 'retired';
export type DayKind = 'normal' | 'busy' | 'quiet' | 'closed' | 'open';
export type NeedDayKind = 'normal' | 'busy' | 'quiet';
export type WishKind = 'must_rest' | 'prefer_rest' | 'time';
export type AssignmentKind = 'pattern' | 'custom' | 'rest';
export type Basis = 'plan' | 'actual';

export interface Store {
  name: string;
  openWeekdays: number;
  openFrom: Minutes | null;
  openTo: Minutes | null;
  costLocked: boolean;
  setupStep: number;
  hasPin: boolean;
}

export interface Role {
  id: Id;
  name: string;
  sortOrder: number;
  active: boolean;
}

export interface RoleUsage {
  staff: number;
  needs: number;
  dayNeeds: number;
  coverage: number;
}

export interface StaffInput {
  id: Id | null;
  name: string;
  employment: Employment | string;
  status: StaffStatus | string;
  startedOn: DateText | null;
  birthday: DateText | null;
  availableWeekdays: number;
  // Sunday first; null leaves the weekday to the common days and hours, an empty list means the
  // person cannot work that weekday.
  weeklyHours?: (TimeRange[] | null)[] | null;
  availableFrom: Minutes | null;
  availableTo: Minutes | null;
  fixedWeekdays: number;
  desiredDays: number | null;
  desiredHours: number | null;
  maxConsecutive: number | null;
  hourlyWage: number | null;
  monthlyWage: number | null;
  commuteFee: number | null;
  allowance: number | null;
  roleIds: Id[];
}

export interface Staff extends StaffInput {
  id: Id;
  sortOrder: number;
}

export interface PatternInput {
  id: Id | null;
  name: string;
  startMin: Minutes;
  endMin: Minutes;
  breakMin: Minutes;
}

export interface Pattern extends PatternInput {
  id: Id;
  sortOrder: number;
}

export interface NeedCell {
  roleId: Id;
  patternId: Id;
  count: number;
}

export interface CalendarDay {
  date: DateText;
  kind: DayKind | string;
  note: string;
}

export interface DayWish {
  staffId: Id;
  date: DateText;
  kind: WishKind | string;
  fromMin: Minutes | null;
  toMin: Minutes | null;
}

export interface Assignment {
  staffId: Id;
  date: DateText;
  kind: AssignmentKind | string;
  patternId: Id | null;
  fromMin: Minutes | null;
  toMin: Minutes | null;
  breakMin: Minutes | null;
  overMustRest?: boolean;
}

export interface ActualWork {
  staffId: Id;
  date: DateText;
  worked: boolean;
  startMin: Minutes | null;
  endMin: Minutes | null;
  breakMin: Minutes | null;
  note: string;
}

export interface CoverageGroupInput {
  id: Id | null;
  name: string;
  roleIds: Id[];
  normal: number;
  busy: number;
  quiet: number;
}

export interface CoverageGroup extends CoverageGroupInput {
  id: Id;
  sortOrder: number;
}

export interface TimeRange {
  startMin: Minutes;
  endMin: Minutes;
}

export interface RoleNeed {
  roleId: Id;
  count: number;
}

export interface TimeNeed {
  startMin: Minutes;
  endMin: Minutes;
  total: number;
  roles?: RoleNeed[];
}

export interface NeedProfile {
  id: string;
  name: string;
  archived: boolean;
  needs: TimeNeed[];
}

export interface DateNeeds {
  date: DateText;
  profileId: string | null;
  profileName?: string | null;
  needs: TimeNeed[] | null;
}

export interface StaffPair {
  staffA: Id;
  staffB: Id;
  sameDay: boolean;
}

export interface PatternRule {
  patternId: Id;
  breakStartMin: Minutes | null;
  // "none", "next_day" or "after_end"; a stored document may hold any text.
  restAfter: string;
}

export interface SchedulingRules {
  openingHours: (TimeRange[] | null)[];
  weekdayNeeds: (TimeNeed[] | null)[];
  profiles: NeedProfile[];
  dateNeeds: DateNeeds[];
  pairs: StaffPair[];
  patternRules: PatternRule[];
}

export interface PlanDay {
  index: number;
  date: DateText;
  weekday: number;
  open: boolean;
  kind: DayKind | string;
  note: string;
}

export interface PlanNeed {
  day: number;
  roleId: Id;
  patternId: Id;
  count: number;
}

// The month's planning input; the interface reads only some of it, the rest passes through.
export interface PlanInput {
  year: number;
  month: number;
  days: PlanDay[];
  roles: Role[];
  patterns: Pattern[];
  needs: PlanNeed[];
  rules: SchedulingRules;
  [key: string]: unknown;
}

export interface Finding {
  kind: string;
  severity: string;
  staffId?: Id | null;
  otherStaffId?: Id | null;
  roleId?: Id | null;
  patternId?: Id | null;
  groupId?: Id | null;
  date?: DateText | null;
  day?: number | null;
  fromMin?: Minutes | null;
  toMin?: Minutes | null;
  count?: number | null;
  count2?: number | null;
  months?: number | null;
}

export interface MakeShiftResult {
  before: Finding[];
  after: Finding[];
  filled: number;
  total: number;
  elapsedMs: number;
}

export interface CarryPreview {
  fromYear: number;
  fromMonth: number;
  lastCount: number;
  draftCount: number;
}

export interface Backup {
  id: Id;
  year: number;
  month: number;
  createdAt: string;
  note: string;
  rows: number;
}

export interface Candidate {
  staffId: Id;
  available: boolean;
  canRole: boolean;
  timeOk: boolean;
  now: 'working' | 'rest' | 'none' | string;
  nowPatternId: Id | null;
  wish: WishKind | null | string;
  runIfPlaced: number;
  maxConsecutive: number;
}

export interface WorkRecord {
  staffId: Id;
  date: DateText;
  day: number;
  worked: boolean;
  startMin: Minutes | null;
  endMin: Minutes | null;
  breakMin: Minutes | null;
  workMin: Minutes;
  nightMin: Minutes;
  isActual: boolean;
}

export interface StaffCost {
  staffId: Id;
  days: number;
  workMin: Minutes;
  nightMin: Minutes;
  overtimeMin: Minutes;
  overtimeOverMin: Minutes;
  holidayMin: Minutes;
  base: number;
  nightExtra: number;
  overtimeExtra: number;
  overtimeOverExtra: number;
  holidayExtra: number;
  monthly: number;
  commute: number;
  allowance: number;
  total: number;
}

export interface CostSummary {
  basis: string;
  staff: StaffCost[];
  total: number;
  // The kinds of surcharge whose rate is 0 and so adds nothing.
  ratesUnset: string[];
  actualDays: number;
}

export interface WorkReport {
  records: WorkRecord[];
  cost: CostSummary;
}

export interface AverageDetail {
  staffId: Id;
  months: number;
  avgMin: Minutes;
  // "YYYY-MM", the report month first.
  span: string[];
}

export interface MonthLine {
  staffId: Id;
  overtimeMin: Minutes;
  holidayWorkMin: Minutes;
  totalMin: Minutes;
  workMin: Minutes;
  days: number;
  yearOvertimeMin: Minutes;
  overCount: number;
}

export interface LegalReport {
  findings: Finding[];
  month: MonthLine[];
  avgDetail: AverageDetail[];
  flexSkipped: boolean;
  no36: boolean;
}

// The labour-law settings as the core reads them; saved back as pairs of stored keys and texts.
export type LegalSettings = Record<string, unknown>;
export type SettingPair = [key: string, value: string | null];

export interface RoleCount {
  roleId: Id;
  need: number;
  have: number;
  staffIds: Id[];
}

export interface StaffingRow {
  startMin: Minutes;
  endMin: Minutes;
  patternId: Id | null;
  need: number;
  have: number;
  missing: number;
  roles: RoleCount[];
}

export interface DayStaffing {
  day: number;
  date: DateText;
  timed: boolean;
  need: number;
  assigned: number;
  missing: number;
  rows: StaffingRow[];
  openingHours: TimeRange[] | null;
  profileName: string | null;
}

export interface UpdateState {
  current: string;
  checkOn: boolean;
  lastChecked: string;
  found: string;
  shouldCheck: boolean;
  canInstall: boolean;
  blocked: string;
}

export interface BackupFile {
  path: string;
  madeAt: string;
  bytes: number;
  auto: boolean;
}

export interface BackupCheck {
  kind: 'ok' | 'too_new' | 'not_ours' | string;
  version: number;
  staff: number;
  shifts: number;
}

export interface Profile {
  id: Id;
  name: string;
}

export interface Profiles {
  activeId: Id;
  stores: Profile[];
}

export interface CompanyStatus {
  enabled: boolean;
  [key: string]: unknown;
}

// Company mode: the records of the company document and the company screen's snapshot of one
// month. The core writes every object with its keys sorted, so nothing here relies on key order.

export type RestAfter = 'none' | 'next_day' | 'after_end';
export type LateTask = 'closing' | 'cleaning';

export interface Membership {
  storeId: Id;
  roleIds: Id[];
}

export interface Person {
  staff: Staff;
  homeStoreId: Id;
  memberships: Membership[];
  maxMonthMinutes: Minutes | null;
  maxEarlyCount: number | null;
  conditionsConfirmed: boolean;
}

export interface Duty {
  // 0 in a payload asks for a new duty.
  id: Id;
  personId: Id;
  storeId: Id;
  date: DateText;
  patternId: Id | null;
  label: string;
  fromMin: Minutes;
  // Above 1440 the duty ends on the next day.
  toMin: Minutes;
  breakMin: Minutes;
  breakStartMin: Minutes;
  early: boolean;
  restAfter: RestAfter | string;
  locked: boolean;
  lateTask: LateTask | string | null;
}

export interface Travel {
  storeA: Id;
  storeB: Id;
  minutes: Minutes;
}

export interface EarlyPattern {
  storeId: Id;
  patternId: Id;
}

export interface ShiftClass {
  storeId: Id;
  patternId: Id;
  kind: 'early' | 'late' | string;
}

export interface PersonProfile {
  personId: Id;
  grade: 'senior' | 'middle' | 'junior' | 'unspecified' | string;
  canClean: boolean;
  canClose: boolean;
  jinjerId: string;
}

export interface PlanningPolicy {
  enabled: boolean;
  restDaysPerBlock: number;
  maxConsecutive: number;
  balanceShifts: boolean;
  mixGrades: boolean;
  assignLateTasks: boolean;
  shiftClasses: ShiftClass[];
  people: PersonProfile[];
}

export interface History {
  id: Id;
  label: string;
  madeAt: string;
}

export interface Issue {
  // "shortage", "constraint", …
  kind: string;
  message: string;
  date: DateText | null;
  personId: Id | null;
  storeId: Id | null;
  dutyId: Id | null;
}

export interface PersonSummary {
  personId: Id;
  minutes: Minutes;
  earlyCount: number;
  days: number;
  helpCount: number;
}

export interface StoreCoverage {
  storeId: Id;
  // One per day of the month, in order.
  days: DayStaffing[];
}

export interface StoreView {
  id: Id;
  name: string;
  store: Store;
  roles: Role[];
  patterns: Pattern[];
  rules: SchedulingRules;
  needs: NeedCell[];
  calendar: CalendarDay[];
}

export interface Snapshot {
  revision: number;
  stores: StoreView[];
  people: Person[];
  duties: Duty[];
  wishes: DayWish[];
  defaultTravelMinutes: Minutes;
  travel: Travel[];
  earlyPatterns: EarlyPattern[];
  planningPolicy: PlanningPolicy;
  issues: Issue[];
  summaries: PersonSummary[];
  coverage: StoreCoverage[];
  // Newest first, at most 20.
  history: History[];
  // Only in the answer of carrying last month over.
  notice?: string;
}

// The answer of one store-level method run on a store of the company document.
export interface ConfigReply {
  value: unknown;
  revision: number;
}

// Company mode: worked time and costs across stores.

// One span of work at one store; times from midnight of the day's date, past 1440 after midnight.
export interface WorkBlock {
  storeId: Id;
  label: string;
  fromMin: Minutes;
  toMin: Minutes;
  breakMin: Minutes;
  breakStartMin: Minutes;
}

// What one person really worked on one date in all stores; no blocks records a day of absence.
export interface ActualDay {
  personId: Id;
  date: DateText;
  blocks: WorkBlock[];
  note: string;
}

export interface WorkDay {
  personId: Id;
  date: DateText;
  planned: WorkBlock[];
  // The blocks of the report's basis.
  blocks: WorkBlock[];
  recorded: boolean;
  actual: ActualDay | null;
  note: string;
}

export interface CompanyWorkReport {
  revision: number;
  basis: Basis;
  days: WorkDay[];
  legal: LegalReport;
  warnings: string[];
  actualDays: number;
}

export interface StoreAllocation {
  personId: Id;
  minutes: Minutes;
  days: number;
  total: number;
}

export interface StoreCost {
  storeId: Id;
  minutes: Minutes;
  total: number;
  staff: StoreAllocation[];
}

export interface CompanyCostReport {
  revision: number;
  basis: Basis;
  staff: StaffCost[];
  stores: StoreCost[];
  total: number;
  ratesUnset: string[];
  wagesUnset: Id[];
}
