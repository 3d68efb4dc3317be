// The thin positional wrappers of the commands the interface sends, one per command. Single-store
// commands go through callCommand (and so past the company screen's re-route hook); company
// commands go straight to the core.

import { texts } from '../lib/texts';
import { callCommand, invokeBackend, shellFace } from './bridge';
import type { None } from './commandMap';
import type {
  ActualWork,
  Assignment,
  CoverageGroupInput,
  DayWish,
  Id,
  NeedCell,
  PatternInput,
  SchedulingRules,
  SettingPair,
  StaffInput,
  Store,
} from './types';

export type { CommandArgs, CommandName, CommandResult, Commands } from './commandMap';

const none = {} as None;

// State stores.
export const getStore = () => callCommand('get_store', none);
export const saveStore = (store: Store) => callCommand('save_store', { store });
export const listPatterns = () => callCommand('list_patterns', none);
export const listCoverageGroups = () => callCommand('list_coverage_groups', none);
export const listCalendar = (year: number, month: number) => callCommand('list_calendar', { year, month });
export const saveCalendarDay = (date: string, kind: string, note: string) =>
  callCommand('save_calendar_day', { date, kind, note });
export const listWishes = (year: number, month: number) => callCommand('list_wishes', { year, month });
export const setWish = (wish: DayWish) => callCommand('set_wish', { wish });
export const clearWish = (staffId: Id, date: string) => callCommand('clear_wish', { staffId, date });
export const buildPlanInput = (year: number, month: number) => callCommand('build_plan_input', { year, month });
export const getSchedulingRules = () => callCommand('get_scheduling_rules', none);
export const listAssignments = (year: number, month: number) => callCommand('list_assignments', { year, month });
export const setAssignment = (assignment: Assignment) => callCommand('set_assignment', { assignment });
export const clearAssignment = (staffId: Id, date: string) => callCommand('clear_assignment', { staffId, date });
export const diagnoseCurrent = (year: number, month: number) => callCommand('diagnose_current', { year, month });
export const makeShift = (year: number, month: number) => callCommand('make_shift', { year, month });
export const carryLastMonth = (year: number, month: number) => callCommand('carry_last_month', { year, month });
export const legalReport = (year: number, month: number, basis: string) =>
  callCommand('legal_report', { year, month, basis });
export const listRoles = () => callCommand('list_roles', none);
export const addRole = (name: string) => callCommand('add_role', { name });
export const listStaff = (includeRetired: boolean) => callCommand('list_staff', { includeRetired });
export const saveStaff = (input: StaffInput) => callCommand('save_staff', { input });

// Application root.
export const companyStatus = () => invokeBackend('company_status', none);
export const startupTrouble = () => callCommand('startup_trouble', none);
export const startupNotice = () => callCommand('startup_notice', none);
// In the browser face the manager is already in a browser: the manual opens in a new tab of it,
// served by the program. Opened before the caller's first wait, while the click still counts.
export const openManual = (mode?: string | null): Promise<null> => {
  if (shellFace() !== 'browser') return callCommand('open_manual', { mode: mode ?? null });
  const tab = window.open(mode ? `/manual?mode=${encodeURIComponent(mode)}` : '/manual', '_blank');
  if (tab === null) return Promise.reject(texts.manual.tabBlocked);
  tab.opener = null;
  return Promise.resolve(null);
};
export const workReport = (year: number, month: number, basis: string) =>
  callCommand('work_report', { year, month, basis });

// Update check.
export const updateState = () => callCommand('update_state', none);
export const setUpdateCheck = (on: boolean) => callCommand('set_update_check', { on });
export const updateChecked = (found: string | null) => callCommand('update_checked', { found });
export const applyUpdate = () => callCommand('apply_update', none);

// Roster grid, popover and dialogs.
export const staffingDetail = (year: number, month: number) => callCommand('staffing_detail', { year, month });
export const daySummary = (year: number, month: number, date: string) =>
  callCommand('day_summary', { year, month, date });
export const replacementCandidates = (year: number, month: number, date: string, patternId: Id, roleIds: Id[]) =>
  callCommand('replacement_candidates', { year, month, date, patternId, roleIds });
export const diagnoseBefore = (year: number, month: number) => callCommand('diagnose_before', { year, month });
export const carryPreview = (year: number, month: number) => callCommand('carry_preview', { year, month });
export const listShiftBackups = (year: number, month: number) => callCommand('list_shift_backups', { year, month });
export const restoreShiftBackup = (backupId: Id) => callCommand('restore_shift_backup', { backupId });
export const previewShift = (year: number, month: number) => callCommand('preview_shift', { year, month });
export const shiftSvg = (year: number, month: number) => callCommand('shift_svg', { year, month });
export const exportShift = (year: number, month: number, kind: string, path: string) =>
  callCommand('export_shift', { year, month, kind, path });

// Store switcher.
export const listStoreProfiles = () => callCommand('list_store_profiles', none);
export const switchStoreProfile = (id: Id) => callCommand('switch_store_profile', { id });
export const createStoreProfile = (name: string) => callCommand('create_store_profile', { name });

// Setup wizard and conditions.
export const setSetupStep = (step: number) => callCommand('set_setup_step', { step });
export const savePattern = (pattern: PatternInput) => callCommand('save_pattern', { pattern });
export const deletePattern = (id: Id) => callCommand('delete_pattern', { id });
export const patternInUse = (id: Id) => callCommand('pattern_in_use', { id });
export const getNeeds = (dayKind: string) => callCommand('get_needs', { dayKind });
export const saveNeeds = (dayKind: string, cells: NeedCell[]) => callCommand('save_needs', { dayKind, cells });
export const getNeedOverride = (date: string) => callCommand('get_need_override', { date });
export const saveNeedOverride = (date: string, cells: NeedCell[]) => callCommand('save_need_override', { date, cells });
export const saveCoverageGroup = (group: CoverageGroupInput) => callCommand('save_coverage_group', { group });
export const deleteCoverageGroup = (id: Id) => callCommand('delete_coverage_group', { id });
export const renameRole = (id: Id, name: string) => callCommand('rename_role', { id, name });
export const setRoleActive = (id: Id, active: boolean) => callCommand('set_role_active', { id, active });
export const roleUsage = (id: Id) => callCommand('role_usage', { id });
export const deleteRole = (id: Id) => callCommand('delete_role', { id });
export const saveSchedulingRules = (rules: SchedulingRules) => callCommand('save_scheduling_rules', { rules });

// Records screen.
export const listActual = (year: number, month: number) => callCommand('list_actual', { year, month });
export const setActual = (actual: ActualWork) => callCommand('set_actual', { actual });
export const clearActual = (staffId: Id, date: string) => callCommand('clear_actual', { staffId, date });
export const checkPin = (pin: string) => callCommand('check_pin', { pin });

// Settings.
export const getLegalSettings = () => callCommand('get_legal_settings', none);
export const saveLegalSettings = (pairs: SettingPair[]) => callCommand('save_legal_settings', { pairs });
export const setCostLock = (on: boolean, pin?: string | null) => callCommand('set_cost_lock', { on, pin: pin ?? null });
export const companyEnable = () => invokeBackend('company_enable', none);
export const makeBackup = (path: string) => callCommand('make_backup', { path });
export const checkBackup = (path: string) => callCommand('check_backup', { path });
export const listAutoBackups = () => callCommand('list_auto_backups', none);
export const restoreBackup = (path: string) => callCommand('restore_backup', { path });
export const backupFileName = () => callCommand('backup_file_name', none);

// Company screens: never re-routed.
export const companyPrint = (year: number, month: number, kind: string, storeIds: Id[], personId: Id | null) =>
  invokeBackend('company_print', { year, month, kind, storeIds, personId });
export const companyExport = (
  year: number,
  month: number,
  kind: string,
  storeIds: Id[],
  personId: Id | null,
  path: string,
) => invokeBackend('company_export', { year, month, kind, storeIds, personId, path });
export const companyJinjerCsv = (year: number, month: number, storeId: Id, templatePath: string, path: string) =>
  invokeBackend('company_jinjer_csv', { year, month, storeId, templatePath, path });
